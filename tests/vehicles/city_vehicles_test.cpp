// The shipped city's vehicles as a player meets them: parked bikes that stay up, a bike at full throttle,
// and streets whose ends hold a car instead of dropping it off the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/core/engine.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/vehicle_controller.h"
#include "platform/physics/physics_system.h"
#include "support/harness.h"

namespace cm {
namespace {

class CityVehiclesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.startShippedScene(3);
    world.frames(30);
  }
  SceneObject& vehicle(const char* name) {
    SceneObject* o = world->find(name);
    EXPECT_TRUE(o && o->getComponent<VehicleController>()) << name;
    return *o;
  }
  // Takes the vehicle as the player's, at full throttle ahead.
  DriveState& floorIt(SceneObject& o) {
    auto* state = o.getComponent<DriveState>();
    EXPECT_TRUE(state);
    state->playerDriving = true;
    world->input().setAxis("Throttle", 1.0f);
    return *state;
  }
  static float uprightness(const SceneObject& o) { return (o.rotation() * glm::vec3(0, 1, 0)).y; }

  TestWorld world{{.game = true}};
};

TEST_F(CityVehiclesTest, ParkedVehiclesStandStillOnTheirWheels) {
  const char* names[] = {"ParkedBike1", "ParkedBike2", "ParkedCar1",
                         "ParkedCar2",  "ParkedCar3",  "ParkedCar4"};
  glm::vec3 before[std::size(names)];
  float lowest[std::size(names)];
  for (std::size_t i = 0; i < std::size(names); ++i) {
    before[i] = vehicle(names[i]).position();
    lowest[i] = 1.0f;
  }
  for (int frame = 0; frame < 20 * 60; frame += 10) {
    world.frames(10);
    for (std::size_t i = 0; i < std::size(names); ++i)
      lowest[i] = std::min(lowest[i], uprightness(vehicle(names[i])));
  }
  for (std::size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_GT(lowest[i], 0.99f);
    EXPECT_LT(glm::length(vehicle(names[i]).position() - before[i]), 0.05f);
  }
}

TEST_F(CityVehiclesTest, BikeAtFullThrottleReachesStreetSpeedAndTurnsWithoutFlipping) {
  SceneObject& bike = vehicle("ParkedBike2");  // faces along the street z = 0, toward x = 100
  DriveState& state = floorIt(bike);
  float lowest = 1.0f;
  float fastest = 0.0f;
  for (int i = 0; i < 4 * 60; ++i) {
    world.frames(1);
    lowest = std::min(lowest, uprightness(bike));
    fastest = std::max(fastest, state.speed);
  }
  EXPECT_GT(lowest, 0.98f);   // no wheelie, let alone a flip
  EXPECT_GT(fastest, 60.0f);  // km/h, as a car on the same street
  // Full lock at that speed, still on its wheels.
  world->input().setAxis("Steer", 1.0f);
  for (int i = 0; i < 2 * 60; ++i) {
    world.frames(1);
    lowest = std::min(lowest, uprightness(bike));
  }
  EXPECT_GT(lowest, 0.8f);
  EXPECT_GT(bike.position().y, 0.3f);
  EXPECT_LT(bike.position().z, 0.0f);  // turned right
}

TEST_F(CityVehiclesTest, EveryStreetEndIsWalledOff) {
  const PhysicsWorld& physics = PhysicsSystem::Of(world.engine()).world();
  const float streets[] = {-200.0f, -100.0f, 0.0f, 100.0f, 200.0f};
  const glm::vec3 outward[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  for (float street : streets) {
    for (glm::vec3 out : outward) {
      for (float across : {-8.0f, 0.0f, 8.0f}) {
        for (float height : {0.5f, 3.0f}) {
          // From just inside the street's end, along it, past the last of the ground.
          const glm::vec3 side{out.z, 0.0f, out.x};
          const glm::vec3 from = out * 195.0f + side * (street + across) + glm::vec3(0, height, 0);
          SCOPED_TRACE(testing::Message() << "from " << from.x << "," << from.y << "," << from.z);
          const auto hit = physics.rayCast(from, out, 40.0f);
          ASSERT_TRUE(hit);
          EXPECT_LT(hit->distance, 20.0f);
        }
      }
    }
  }
}

TEST_F(CityVehiclesTest, ACarDrivenOffTheEndOfAStreetStaysInTheCity) {
  SceneObject& car = vehicle("ParkedCar1");  // faces up the street x = 0, toward its end at z = 210
  floorIt(car);
  world.frames(25 * 60);
  EXPECT_GT(car.position().y, 0.0f);
  EXPECT_LT(car.position().z, 210.0f);
}

}  // namespace
}  // namespace cm
