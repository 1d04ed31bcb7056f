// The pedestrian spawner: fills the manager's count to its limit on the mesh in a ring round the player,
// out of the camera's sight, tops it up again, and gives up quietly (with one log line) when a piece is
// missing.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/kits/vehicles/pedestrian_spawner.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/media/camera.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
#include "support/harness.h"

namespace cm {
namespace {

// A 100 x 100 square of ground with a 30 x 30 block standing in it east of the player, and a camera at
// the player looking north: the spawner has walkable ground, a hole and a view to avoid.
constexpr const char* pedestrianScene = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [100, 1, 100]},
                                                               {"type": "WalkableSurface"}],
   "children": [{"name": "Block", "position": [30, 5.5, 0], "components": [{"type": "BoxCollider", "size": [30, 10, 30]}]}]},
  {"name": "Player", "tag": "Player", "position": [0, 0, 0]},
  {"name": "Camera", "tag": "MainCamera", "position": [0, 1.7, 0], "components": [{"type": "Camera"}]},
  {"name": "Traffic", "components": [{"type": "TrafficManager", "maxHumans": 6},
     {"type": "PedestrianSpawner", "humanTemplates": ["walker"], "minSpawnDistance": 10, "maxSpawnDistance": 35,
      "spawnInterval": 0.5, "spawnsPerAttempt": 2, "spawnClearance": 2}]}
 ],
 "templates": [{"id": "walker", "name": "Walker", "tag": "Human",
   "components": [{"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.3, "height": 1.8},
                  {"type": "NavMeshAgent", "speed": 1.5, "radius": 0.4}]}]})";

// Finds pedestrians by their agent and the tag their template gives them. The pointers are plain
// ones and dangle once a pedestrian is destroyed.
std::vector<SceneObject*> Humans(Engine& engine) {
  std::vector<SceneObject*> out;
  for (NavMeshAgent* agent : engine.findObjectsOfType<NavMeshAgent>()) {
    if (agent->object().tag() == "Human") out.push_back(&agent->object());
  }
  return out;
}

class PedestrianSpawnerTest : public ::testing::Test {
 protected:
  // Runs no frame, so a test can still change the manager's limit before the first spawn attempt.
  void SetUp() override {
    world.loadText(pedestrianScene, "pedestrians.json");
    manager = engine.find("Traffic")->getComponent<TrafficManager>();
  }

  TestWorld world{{.frameTime = 0.05f}};
  Engine& engine = world.engine();
  TrafficManager* manager = nullptr;
};

TEST_F(PedestrianSpawnerTest, FillsToTheLimitAndNoFurther) {
  world.frames(2);
  // Two per attempt: the limit is reached in steps, not at once.
  EXPECT_GT(manager->currentHumans, 0);
  // Two frames are 0.1 s, less than the spawn interval of 0.5 s, so there has been time for one
  // attempt of at most two people against a limit of six.
  EXPECT_LT(manager->currentHumans, manager->maxHumans);
  world.frames(200);
  EXPECT_EQ(manager->currentHumans, 6);
  EXPECT_EQ(Humans(engine).size(), 6u);
  for (SceneObject* human : Humans(engine)) {
    EXPECT_TRUE(human->getComponent<NavMeshAgent>()->isOnNavMesh()) << human->position().x;
  }
}

TEST_F(PedestrianSpawnerTest, RefillsWhenSomeoneLowersTheCount) {
  world.frames(200);
  ASSERT_EQ(manager->currentHumans, 6);
  const std::vector<SceneObject*> before = Humans(engine);
  // Handles that turn false when their object is destroyed, which the plain pointers in before
  // can't show.
  const Ref<SceneObject> gone[] = {Ref<SceneObject>(before[0]), Ref<SceneObject>(before[1])};
  engine.destroy(*before[0]);
  engine.destroy(*before[1]);
  // Destroying a pedestrian doesn't lower the count; whoever removes one must do it. Here 6 - 2 =
  // 4 makes the spawner add two. If destruction lowered it as well, the count would fall to 2 and
  // the refill would leave eight people, not the six expected below.
  manager->currentHumans -= 2;
  world.frames(200);
  EXPECT_FALSE(gone[0] || gone[1]);
  EXPECT_EQ(manager->currentHumans, 6);
  const std::vector<SceneObject*> after = Humans(engine);
  EXPECT_EQ(after.size(), 6u);
  // The search skips the first two entries: those objects are gone, and a new pedestrian could be
  // given the same address and be mistaken for one that stayed. The pointers are compared, not
  // followed.
  const auto kept = std::count_if(after.begin(), after.end(), [&](SceneObject* human) {
    return std::find(before.begin() + 2, before.end(), human) != before.end();
  });
  EXPECT_EQ(kept, 4);
}

TEST_F(PedestrianSpawnerTest, StartsOnlyOnTheMeshInsideItsRingAndOutOfSight) {
  manager->maxHumans = 40;
  world.frames(400);
  // 400 frames are 20 s, or about 40 attempts of two. Asking for 30 and not the full 40 leaves
  // room for attempts that place nobody, while still giving enough positions to judge.
  ASSERT_GE(manager->currentHumans, 30);
  NavigationSystem& navigation = NavigationSystem::Of(engine);
  const CameraView view = engine.find("Camera")->getComponent<Camera>()->view();
  for (SceneObject* human : Humans(engine)) {
    // Read at the end of the run, not at the moment of spawning, so the checks below count on
    // pedestrians staying where they were put. The template gives them an agent but nothing that
    // sends it anywhere.
    const glm::vec3 at = human->position();
    SCOPED_TRACE(std::to_string(at.x) + ", " + std::to_string(at.z));
    // The player stands at the origin, so the length of x and z is the distance from the player.
    const float away = glm::length(glm::vec2(at.x, at.z));
    EXPECT_GE(away, 10.0f);
    EXPECT_LE(away, 35.0f);
    EXPECT_TRUE(navigation.samplePosition(engine, at, 0.3f));
    // On the ground, not on the block's walkable roof 10 units up.
    EXPECT_LT(at.y, 1.0f);
    // Tests a box of 1 x 2 x 1 standing on the position, about the size of a person, because a
    // body can reach into view while the point at its feet is outside.
    EXPECT_FALSE(
        IsVisible(view, Bounds{at + glm::vec3(-0.5f, 0.0f, -0.5f), at + glm::vec3(0.5f, 2.0f, 0.5f)}));
  }
}

TEST(PedestrianSpawner, TheSameSeedPlacesTheSamePedestrians) {
  auto run = [] {
    // The world lives inside the lambda, so the second run starts from a new one with the same
    // seed and takes nothing over from the first.
    TestWorld world{{.seed = 7, .frameTime = 0.05f}};
    world.loadText(pedestrianScene, "pedestrians.json");
    world.frames(100);
    std::vector<glm::vec3> out;
    for (SceneObject* human : Humans(world.engine())) out.push_back(human->position());
    return out;
  };
  const std::vector<glm::vec3> first = run();
  // Checked before the comparison, since two runs that spawned nobody would also be equal.
  ASSERT_EQ(first.size(), 6u);
  // Compares element by element without tolerance, so the order of the pedestrians has to repeat
  // as well as their places.
  EXPECT_EQ(first, run());
}

// Each scene lacks one piece; the spawner makes nobody, says why once, and the frames go on.
TEST(PedestrianSpawner, WithoutAPieceItSpawnsNobodyAndLogsOnce) {
  struct Case {
    const char* name;
    const char* logged;
  };
  const std::string ground =
      R"({"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [100, 1, 100]}, {"type": "WalkableSurface"}]})";
  const std::string player = R"({"name": "Player", "tag": "Player"})";
  const std::string spawner =
      R"({"type": "PedestrianSpawner", "humanTemplates": ["walker"], "minSpawnDistance": 10, "maxSpawnDistance": 35})";
  const std::string templates =
      R"("templates": [{"id": "walker", "name": "Walker", "tag": "Human", "components": [{"type": "NavMeshAgent"}]}])";
  // The limit is above zero, so an empty street comes from the absent piece and not from a full
  // count.
  const std::string manager = R"({"type": "TrafficManager", "maxHumans": 4})";
  // Each scene is put together from the strings above with one of them left out; the case without
  // templates also drops the spawner's own list of them.
  const std::vector<std::pair<Case, std::string>> cases = {
      {{"no manager", "no traffic manager"},
       R"({"objects": [)" + ground + "," + player + R"(, {"name": "Traffic", "components": [)" + spawner +
           "]}], " + templates + "}"},
      {{"no player", "tracks no player"},
       R"({"objects": [)" + ground + R"(, {"name": "Traffic", "components": [)" + manager + "," + spawner +
           "]}], " + templates + "}"},
      {{"no templates", "no pedestrian templates"},
       R"({"objects": [)" + ground + "," + player + R"(, {"name": "Traffic", "components": [)" + manager +
           R"(, {"type": "PedestrianSpawner"}]}]})"},
      {{"no mesh", "no navigation mesh"},
       R"({"objects": [)" + player + R"(, {"name": "Traffic", "components": [)" + manager + "," + spawner +
           "]}], " + templates + "}"},
  };
  for (const auto& [c, scene] : cases) {
    SCOPED_TRACE(c.name);
    // A world per case keeps the log lines of one case out of the next one's count.
    TestWorld world{{.frameTime = 0.05f}};
    world.loadText(scene, "pedestrians.json");
    world.frames(40);
    EXPECT_TRUE(Humans(world.engine()).empty());
    // In the first case there is no manager to ask, so the shared handle may be empty.
    if (TrafficManager* traffic = TrafficManager::manager.get()) {
      EXPECT_EQ(traffic->currentHumans, 0);
    }
    // Exactly one: none would mean the spawner gave up silently, more that it repeats itself as
    // the 40 frames go by.
    EXPECT_EQ(world.log().count(c.logged), 1);
  }
}

}  // namespace
}  // namespace cm
