// Street traffic: a driver follows its route and stops when switched off; the spawner fills the streets
// around the player up to the limit and counts what it made.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/kits/vehicles/traffic_route.h"
#include "platform/kits/vehicles/vehicle_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "support/harness.h"

namespace cm {
namespace {

// A square loop of 80 units a side, and one traffic car template.
constexpr const char* trafficScene = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [300, 1, 300]}]},
  {"name": "Player", "tag": "Player", "position": [0, 0, 0]},
  {"name": "Loop", "components": [{"type": "TrafficRoute",
     "points": [[-40, 0.5, -40], [-40, 0.5, 40], [40, 0.5, 40], [40, 0.5, -40]]}]},
  {"name": "Traffic", "components": [{"type": "TrafficManager", "vehicleTemplates": ["car"], "maxVehicles": 0,
                                      "minSpawnDistance": 30, "maxSpawnDistance": 80, "spawnClearance": 10}]}
 ],
 "templates": [{"id": "car", "name": "TrafficCar",
   "components": [{"type": "Rigidbody", "mass": 1200}, {"type": "BoxCollider", "size": [1.8, 1, 4.2]},
                  {"type": "VehicleController"}, {"type": "TrafficDriver", "cruiseSpeed": 8}]}]})";

class TrafficTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.loadText(trafficScene, "traffic.json");
    manager = engine.find("Traffic")->getComponent<TrafficManager>();
    frames(1);
  }
  void frames(int n) { world.frames(n); }
  std::vector<SceneObject*> cars() {
    std::vector<SceneObject*> out;
    for (TrafficDriver* d : engine.findObjectsOfType<TrafficDriver>()) out.push_back(&d->object());
    return out;
  }

  TestWorld world{{.frameTime = 0.02f}};
  Engine& engine = world.engine();
  TrafficManager* manager = nullptr;
};

TEST_F(TrafficTest, TheSceneManagerIsSharedAndTracksThePlayer) {
  EXPECT_EQ(TrafficManager::manager.get(), manager);
  EXPECT_EQ(manager->player.get(), engine.find("Player"));
}

TEST_F(TrafficTest, DriverFollowsItsRouteRoundTheCornersAndStopsWhenSwitchedOff) {
  manager->maxVehicles = 1;
  manager->SpawnNow();
  ASSERT_EQ(manager->currentVehicles, 1);
  SceneObject* car = cars().at(0);
  auto* driver = car->getComponent<TrafficDriver>();
  const int first = driver->waypoint;
  // About a minute of driving covers more than two sides of the loop.
  int reached = 0;
  int last = first;
  for (int i = 0; i < 3000 && reached < 3; ++i) {
    frames(1);
    if (driver->waypoint != last) {
      ++reached;
      last = driver->waypoint;
    }
    ASSERT_LT(std::abs(car->position().x), 60.0f);
    ASSERT_LT(std::abs(car->position().z), 60.0f);
  }
  EXPECT_EQ(reached, 3);
  EXPECT_GT(car->getComponent<DriveState>()->speed, 10.0f);

  driver->setEnabled(false);
  frames(200);
  EXPECT_LT(glm::length(car->getComponent<Rigidbody>()->velocity()), 0.5f);
  const glm::vec3 stopped = car->position();
  frames(50);
  EXPECT_LT(glm::distance(car->position(), stopped), 0.1f);
  driver->setEnabled(true);
  frames(150);
  EXPECT_GT(glm::distance(car->position(), stopped), 5.0f);
}

TEST_F(TrafficTest, DriverBrakesForACarStandingInItsLane) {
  manager->maxVehicles = 1;
  manager->SpawnNow();
  SceneObject* car = cars().at(0);
  auto* driver = car->getComponent<TrafficDriver>();
  const glm::vec3 start = car->position();
  const glm::vec3 ahead =
      engine.find("Loop")->getComponent<TrafficRoute>()->point(static_cast<std::size_t>(driver->waypoint));
  // A wall halfway to its next waypoint.
  SceneObject& wall = engine.createObject("Wall");
  wall.setPosition(start + (ahead - start) * 0.5f + glm::vec3(0, 1, 0));
  wall.addComponent<BoxCollider>().size = {12.0f, 2.0f, 12.0f};
  frames(600);
  EXPECT_LT(glm::length(car->getComponent<Rigidbody>()->velocity()), 0.5f);
  // It drove toward the wall and stopped short of it instead of running into it.
  const float travelled = glm::distance(car->position(), start);
  const float wallFace = glm::distance(wall.position(), start) - 6.0f;
  EXPECT_GT(travelled, 5.0f);
  EXPECT_LT(travelled + 2.1f, wallFace - 1.0f);
}

TEST_F(TrafficTest, SpawnerKeepsCarsUpToTheLimitInTheRingAroundThePlayer) {
  manager->maxVehicles = 3;
  frames(200);  // four seconds: several spawn attempts
  EXPECT_EQ(manager->currentVehicles, 3);
  const auto made = cars();
  ASSERT_EQ(made.size(), 3u);
  for (std::size_t i = 0; i < made.size(); ++i) {
    for (std::size_t j = i + 1; j < made.size(); ++j)
      EXPECT_GE(glm::distance(made[i]->position(), made[j]->position()), 5.0f);
  }
  // Whoever removes a car lowers the count, and the spawner makes up for it.
  engine.destroy(*made[0]);
  manager->currentVehicles -= 1;
  frames(60);
  EXPECT_EQ(manager->currentVehicles, 3);
  EXPECT_EQ(cars().size(), 3u);
  // Nothing spawns with the player gone out of range of every route point.
  engine.find("Player")->setPosition({1000.0f, 0.0f, 1000.0f});
  manager->maxVehicles = 5;
  frames(60);
  EXPECT_EQ(manager->currentVehicles, 3);
}

}  // namespace
}  // namespace cm
