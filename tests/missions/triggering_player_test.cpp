// Steering the player to the nearest point, and the vehicle display while the player is inside.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "missions/TriggeringPlayer.h"
#include "platform/core/engine.h"
#include "platform/core/rotation_math.h"
#include "support/harness.h"

namespace cm {
namespace {

// Runs a small scene in which a trigger component steers the player to the nearest listed point
// and shows a display object while the player is in its box. The fixture loads the scene and runs
// one frame before each test. The tests then move objects by hand, advance frames and read back
// the player's pose, the startMoving flag, the chosen index and the log. Steering begins only when
// PositionCalled runs, and the component lowers startMoving itself on arrival.
constexpr const char* steeringScene = R"({"objects": [
  {"name": "Steer", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]},
    {"type": "TriggeringPlayer", "pointObjects": ["Far", "Near", "Behind"], "VehicleDisplay": "Display"}]},
  {"name": "Far", "position": [30, 0, 0]},
  {"name": "Near", "position": [0, 0, 10], "rotation": [0, 90, 0]},
  {"name": "Behind", "position": [0, 0, -20]},
  {"name": "Display", "active": false},
  {"name": "Player", "tag": "Player", "position": [0, 0, 40], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "CapsuleCollider"}]},
  {"name": "Walker", "tag": "Human", "position": [-40, 0, 0], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "CapsuleCollider"}]}
]})";

class TriggeringPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.loadText(steeringScene);
    world.frames(1);
  }
  TriggeringPlayer& steer() { return *world.component<TriggeringPlayer>("Steer"); }
  SceneObject& player() { return *world.object("Player"); }
  bool displayShown() { return world.object("Display")->activeSelf(); }

  TestWorld world{{.game = true}};
};

TEST_F(TriggeringPlayerTest, TheDisplayShowsWhileThePlayerIsInside) {
  // The walker has a body and a collider like the player's but another tag, so its entry must not
  // show the display. It stays inside for the whole test, so the display must also hide while the
  // box is still occupied.
  world.object("Walker")->setPosition({0, 0, 0});
  world.frames(3);
  EXPECT_FALSE(displayShown());
  player().setPosition({0, 0, 0});
  world.frames(3);
  EXPECT_TRUE(displayShown());
  player().setPosition({0, 0, 40});
  world.frames(3);
  EXPECT_FALSE(displayShown());
}

TEST_F(TriggeringPlayerTest, SteersTowardsThePointNearestThePlayer) {
  // From here Near is about 2.83 units away, Behind about 28.1 and Far about 29.1, so index 1 of
  // pointObjects has to win. The spot is outside the trigger box, which reaches 2 units from the
  // origin.
  player().setPosition({2, 0, 8});
  world.frames(1);
  EXPECT_FALSE(steer().startMoving);
  ASSERT_TRUE(steer().callOperation("PositionCalled"));
  EXPECT_TRUE(steer().startMoving);
  EXPECT_EQ(steer().targetIndex(), 1);
  // From where the player stands, at most 3 units and 250 degrees per second.
  const float dt = 1.0f / 60.0f;
  glm::vec3 last = player().position();
  // Thirty frames at 0.05 units each cover at most 1.5 of the 2.83 units, so the player is closer
  // but still on the way, and startMoving must still be set afterwards.
  for (int frame = 0; frame < 30; ++frame) {
    world.frames(1);
    EXPECT_LE(glm::distance(player().position(), last), 3 * dt + 1e-4f);
    last = player().position();
  }
  EXPECT_LT(glm::distance(player().position(), glm::vec3(0, 0, 10)),
            glm::distance(glm::vec3(2, 0, 8), glm::vec3(0, 0, 10)));
  EXPECT_TRUE(steer().startMoving);
  // 2.83 units take under a second; then the steering lets go and the player is free again.
  world.frames(40);
  EXPECT_NEAR(glm::distance(player().position(), glm::vec3(0, 0, 10)), 0.0f, 1e-4f);
  EXPECT_NEAR(EulerAngles(player().rotation()).y, 90.0f, 1e-2f);
  EXPECT_FALSE(steer().startMoving);
  // A move away from the point must hold, since steering that was still active would pull the
  // player back.
  player().setPosition({5, 0, 5});
  world.frames(2);
  EXPECT_EQ(player().position(), glm::vec3(5, 0, 5));
}

TEST_F(TriggeringPlayerTest, WithNothingToSteerToItLogsAndStaysPut) {
  steer().pointObjects.clear();
  steer().PositionCalled();
  EXPECT_FALSE(steer().startMoving);
  EXPECT_TRUE(world.log().contains("no point to steer to"));
  // Points removed from the scene read as missing, not as points at the origin.
  world.restart();
  world.loadText(steeringScene);
  world.frames(1);
  // This time the list keeps its three entries and their objects go. Removal takes effect at the
  // end of a frame, hence the frame before the call.
  for (const char* name : {"Far", "Near", "Behind"}) world->destroy(*world.object(name));
  world.frames(1);
  steer().PositionCalled();
  EXPECT_FALSE(steer().startMoving);
}

}  // namespace
}  // namespace cm
