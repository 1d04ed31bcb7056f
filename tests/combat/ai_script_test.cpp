// The waypoint walker: standing until first far from its waypoint, then walking at 10 units per second
// along the ground, moving on within 20 units of each waypoint and round again after the last.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "combat/AIScript.h"
#include "platform/core/engine.h"
#include "platform/core/rotation_math.h"
#include "support/harness.h"

namespace cm {
namespace {

std::string WalkerScene(const char* waypoints) {
  return std::string(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
    {"name": "A", "position": [0, 0, 60]},
    {"name": "B", "position": [60, 0, 60]},
    {"name": "C", "position": [5, 0, 5]},
    {"name": "D", "position": [-5, 0, 5]},
    {"name": "Walker", "components": [{"type": "CharacterController", "radius": 0.4, "height": 1.8},
                                      {"type": "AIScript", "waypoints": )") +
         waypoints + "}]}]}";
}

TEST(AIScriptTest, WalksAtTenAlongTheGroundAndMovesOnNearEachWaypoint) {
  TestWorld world{{.game = true}};
  world.loadText(WalkerScene(R"(["A", "B"])"));
  SceneObject& walker = *world->find("Walker");
  const AIScript& script = *walker.getComponent<AIScript>();
  world.frames(61);
  // Facing A from the start, a second of walking.
  EXPECT_NEAR(walker.position().z, 10.0f, 0.3f);
  EXPECT_NEAR(walker.position().x, 0.0f, 0.01f);
  EXPECT_NEAR(walker.position().y, 0.0f, 0.05f) << "the pull down stops on the ground";
  EXPECT_EQ(script.waypoint(), 0);
  // 20 units short of A it makes for B.
  world.frames(60 * 3 + 30);
  EXPECT_EQ(script.waypoint(), 1);
  EXPECT_LT(walker.position().z, 46.0f);
  // Round B and back to A.
  int frames = 0;
  while (script.waypoint() != 0 && frames < 60 * 30) {
    world.frames(1);
    ++frames;
  }
  EXPECT_EQ(script.waypoint(), 0);
  EXPECT_LT(glm::distance(walker.position(), glm::vec3(60, 0, 60)), 20.5f);
}

TEST(AIScriptTest, AWalkerCloseToAllItsWaypointsOnlyTurns) {
  TestWorld world{{.game = true}};
  world.loadText(WalkerScene(R"(["C", "D"])"));
  SceneObject& walker = *world->find("Walker");
  float turned = 0.0f;
  glm::quat last = walker.rotation();
  for (int i = 0; i < 120; ++i) {
    world.frames(1);
    EXPECT_NEAR(walker.position().x, 0.0f, 1e-4f);
    EXPECT_NEAR(walker.position().z, 0.0f, 1e-4f);
    turned += glm::degrees(glm::angle(walker.rotation() * glm::inverse(last)));
    last = walker.rotation();
  }
  EXPECT_GT(turned, 5.0f);
}

TEST(AIScriptTest, WithoutWaypointsOrAControllerItStaysPut) {
  TestWorld world{{.game = true}};
  world.loadText(R"({"objects": [{"name": "A", "position": [0, 0, 60]},
    {"name": "Lonely", "components": [{"type": "AIScript"}]},
    {"name": "Legless", "components": [{"type": "AIScript", "waypoints": ["A"]}]}]})");
  world.frames(30);
  EXPECT_EQ(world->find("Lonely")->position(), glm::vec3(0.0f));
  EXPECT_EQ(world->find("Legless")->position(), glm::vec3(0.0f));
}

}  // namespace
}  // namespace cm
