// The character controller: landing on the ground, stopping short of a wall, stepping onto a kerb,
// falling off an edge.
#include <gtest/gtest.h>

#include <limits>

#include "platform/core/engine.h"
#include "platform/physics/character_controller.h"
#include "support/harness.h"

namespace cm {
namespace {

// The numbers the tests lean on: the ground's top is at y = 0 and its edge at x = 10, the wall's
// near face at z = 5 - 0.5 = 4.5, the kerb covers x from -4 to -2 with its top at y = 0.2, and the
// trigger covers x from 2 to 4.
constexpr const char* yard = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
  {"name": "Wall", "position": [0, 1, 5], "components": [{"type": "BoxCollider", "size": [20, 2, 1]}]},
  {"name": "Kerb", "position": [-3, 0.1, 0], "components": [{"type": "BoxCollider", "size": [2, 0.2, 2]}]},
  {"name": "Mark", "position": [3, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}]},
  {"name": "Walker", "position": [0, 3, 0], "components": [{"type": "CharacterController", "radius": 0.4,
                                                           "height": 1.8, "stepOffset": 0.3}]},
  {"name": "Bodied", "position": [-6, 0, -6], "components": [{"type": "CharacterController", "radius": 0.4}],
   "children": [{"name": "Capsule", "components": [{"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.3,
                                                   "height": 1.8}]}]}
]})";

struct CharacterControllerTest : ::testing::Test {
  void SetUp() override {
    world.loadText(yard);
    world.frames(1);
    walker = world->find("Walker");
    controller = walker->getComponent<CharacterController>();
  }
  TestWorld world;
  SceneObject* walker = nullptr;
  CharacterController* controller = nullptr;
};

TEST_F(CharacterControllerTest, FallsOntoTheGroundAndStaysThere) {
  controller->Move({0, -1, 0});
  EXPECT_FLOAT_EQ(walker->position().y, 2.0f);
  EXPECT_FALSE(controller->isGrounded());
  // Move returns the distance travelled, not the one asked for: of the 10 units down, 2 are left
  // before the ground.
  const glm::vec3 moved = controller->Move({0, -10, 0});
  EXPECT_NEAR(walker->position().y, 0.0f, 1e-4f);
  EXPECT_NEAR(moved.y, -2.0f, 1e-4f);
  EXPECT_TRUE(controller->isGrounded());
  controller->Move({0, -10, 0});
  EXPECT_NEAR(walker->position().y, 0.0f, 1e-4f);
}

TEST_F(CharacterControllerTest, ItsOwnCollidersAreNoObstacleNorGround) {
  SceneObject& bodied = *world->find("Bodied");
  CharacterController& own = *bodied.getComponent<CharacterController>();
  // The child capsule stands inside the controller, so counting it as an obstacle would stop the
  // walk short of z = -6 + 3 = -3.
  own.Move({0, -1, 3});
  EXPECT_NEAR(bodied.position().z, -3.0f, 1e-4f);
  EXPECT_NEAR(bodied.position().y, 0.0f, 1e-4f);
  EXPECT_TRUE(own.isGrounded());
}

TEST_F(CharacterControllerTest, StopsARadiusShortOfAWallAndStepsOntoAKerb) {
  walker->setPosition({0, 0, 0});
  controller->Move({0, -0.1f, 10});
  EXPECT_NEAR(walker->position().z, 4.5f - 0.4f, 1e-3f);
  // Along the wall it still slides freely.
  controller->Move({1, -0.1f, 0});
  EXPECT_NEAR(walker->position().x, 1.0f, 1e-4f);

  // The kerb's side is at x = -2, halfway along this move; its rise of 0.2 is within the
  // stepOffset of 0.3, so the walk goes on and ends 0.2 higher.
  walker->setPosition({-1, 0, 0});
  controller->Move({-2, -0.1f, 0});
  EXPECT_NEAR(walker->position().x, -3.0f, 1e-4f);
  EXPECT_NEAR(walker->position().y, 0.2f, 1e-4f) << "on top of the kerb";
  // A trigger volume is no obstacle.
  walker->setPosition({1, 0, 0});
  controller->Move({3, -0.1f, 0});
  EXPECT_NEAR(walker->position().x, 4.0f, 1e-4f);
  EXPECT_NEAR(walker->position().y, 0.0f, 1e-4f);
}

TEST_F(CharacterControllerTest, WalksOffTheEdgeAndIgnoresNonsense) {
  // Half a unit from the edge, with z = -8 keeping wall and kerb out of the way. The move ends 1.5
  // past the edge, more than the 0.4 radius, so nothing holds up the drop.
  walker->setPosition({9.5f, 0, -8});
  controller->Move({2, -0.5f, 0});
  EXPECT_NEAR(walker->position().x, 11.5f, 1e-4f);
  EXPECT_NEAR(walker->position().y, -0.5f, 1e-4f);
  EXPECT_FALSE(controller->isGrounded());
  const glm::vec3 before = walker->position();
  // One bad component voids the whole move: the valid z of 1 is not applied either, hence the
  // exact comparison.
  controller->Move({std::numeric_limits<float>::quiet_NaN(), 0, 1});
  EXPECT_EQ(walker->position(), before);
}

}  // namespace
}  // namespace cm
