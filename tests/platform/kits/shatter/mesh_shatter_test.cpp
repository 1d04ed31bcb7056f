// The shattering effect: "Explode" breaks an object into flung pieces, once, and the pieces go in time.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/kits/shatter/mesh_shatter.h"
#include "platform/media/mesh_renderer.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "support/harness.h"

namespace cm {
namespace {

// Loads a building stretched along x, with a sign as its child, sends it "Explode" and checks the
// pieces that come of it. The fixture keeps the world and pointers to the building and its shatter
// component, and loads the scene afresh for each test. The tests then read the live pieces, cast
// rays and run frames of 0.02 s, so the lifetime of 2 s is counted out as 100 frames.
constexpr const char* scene = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]},
  {"name": "Building", "position": [0, 3, 10], "scale": [2, 1, 1],
   "components": [{"type": "BoxCollider", "size": [4, 6, 4]}, {"type": "MeshRenderer", "mesh": "tower"},
                  {"type": "MeshShatter", "pieces": 8, "force": 5, "lifetime": 2}],
   "children": [{"name": "Sign", "position": [0, 4, 0],
                 "components": [{"type": "MeshShatter", "pieces": 1000, "size": [1, 1, 1]}]}]}
 ]})";

struct ShatterTest : ::testing::Test {
  void SetUp() override {
    world.loadText(scene, "shatter.json");
    building = world.object("Building");
    shatter = building->getComponent<MeshShatter>();
  }
  TestWorld world{{.frameTime = 0.02f}};
  // Bound from world, which therefore has to be declared first: members are initialised in
  // declaration order.
  Engine& engine = world.engine();
  SceneObject* building = nullptr;
  MeshShatter* shatter = nullptr;
};

TEST_F(ShatterTest, ExplodeFillsTheBoundsWithPiecesFlungOutwardInPlaceOfTheCollider) {
  ASSERT_TRUE(PhysicsSystem::Of(engine).raycast({0, 3, 0}, {0, 0, 1}, 20.0f).has_value());
  EXPECT_TRUE(building->sendMessage("Explode"));
  ASSERT_EQ(shatter->livePieces().size(), 8u);
  EXPECT_FALSE(building->getComponent<BoxCollider>()->enabled()) << "the pieces take its place";
  EXPECT_FALSE(building->getComponent<MeshRenderer>()->isVisible());

  // The building spans x -4..4 (scaled), y 0..6, z 8..12: eight pieces of 4 x 3 x 2 fill it.
  glm::vec3 sum(0.0f);
  for (SceneObject* piece : shatter->livePieces()) {
    const glm::vec3 at = piece->position();
    sum += at;
    EXPECT_EQ(piece->parent(), nullptr) << "outlives the building";
    // The collider's 4 x 6 x 4 becomes 8 x 6 x 4 under the x scale of 2; halved along each axis,
    // that gives 4 x 3 x 2.
    EXPECT_EQ(piece->getComponent<BoxCollider>()->size, glm::vec3(4, 3, 2));
    const glm::vec3 away = at - glm::vec3(0, 3, 10);
    const glm::vec3 v = piece->getComponent<Rigidbody>()->velocity();
    EXPECT_GT(glm::dot(glm::normalize(v), glm::normalize(away)), 0.7f) << "flung away from the middle";
    EXPECT_NEAR(glm::length(v), 5.0f, 1.5f);
  }
  EXPECT_LT(glm::distance(sum / 8.0f, glm::vec3(0, 3, 10)), 1e-4f);
  world.frames(2);
  // Aimed at the middle of one front piece, clear of the seams at x 0 and y 3. At about 5 units a
  // second, two frames carry the piece some 0.2 units, so its 4 x 3 face is still in the way.
  const auto hit = PhysicsSystem::Of(engine).raycast({2, 4.5f, 0}, {0, 0, 1}, 20.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NE(hit->object, building) << "the ray meets a piece now, not the building";
}

TEST_F(ShatterTest, ASecondExplodeBreaksNothingMoreAndThePiecesGoAfterTheirLifetime) {
  // Counts by name through the engine, because the shatter component goes with the building and
  // can't be asked after that is destroyed.
  const auto piecesLeft = [&] {
    int n = 0;
    for (SceneObject* o : engine.allObjects()) n += o->name() == "Building piece";
    return n;
  };
  building->broadcastMessage("Explode");
  building->broadcastMessage("Explode");
  EXPECT_EQ(shatter->livePieces().size(), 8u);
  EXPECT_EQ(piecesLeft(), 8);
  MeshShatter* sign = world.object("Building/Sign")->getComponent<MeshShatter>();
  EXPECT_EQ(sign->livePieces().size(), static_cast<std::size_t>(MeshShatter::maxPieces))
      << "a designer's thousand pieces are held to the bound";
  engine.destroy(*building);  // as the sender does straight after
  world.frames(1);
  EXPECT_EQ(piecesLeft(), 8) << "the pieces outlive the building";
  world.frames(90);  // 1.82 s in all
  EXPECT_EQ(piecesLeft(), 8);
  // Frame 101 brings the time to 2.02 s, just past the lifetime.
  world.frames(10);
  EXPECT_EQ(piecesLeft(), 0);
}

}  // namespace
}  // namespace cm
