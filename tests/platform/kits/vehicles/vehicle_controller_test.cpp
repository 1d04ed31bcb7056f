// Driving on the ray-cast vehicle: acceleration through the gears, braking, steering, reverse, the
// manual box and a switched-off controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/vehicle_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "support/harness.h"

namespace cm {
namespace {

// Drives a ray-cast car through the engine's input axes and checks how it moves. Set-up lays a
// slab whose top is at y = 0, drops a 1200 kg car on it and runs 50 frames of 0.02 s before a test
// begins. The tests then set axes, advance frames and read the result from DriveState, the
// controller and the object's position. The axes hold their values until set again, so a test that
// changes pedals must release the earlier one itself. Gear 0 is reverse, 1 is first, and neutral
// is a separate flag.
struct VehicleControllerTest : ::testing::Test {
  void SetUp() override {
    SceneObject& ground = engine.createObject("Ground");
    ground.setPosition({0.0f, -0.5f, 0.0f});
    ground.addComponent<BoxCollider>().size = {400.0f, 1.0f, 800.0f};
    SceneObject& car = engine.createObject("Car");
    car.setPosition({0.0f, 1.0f, 0.0f});
    car.addComponent<Rigidbody>().mass = 1200.0f;
    car.addComponent<BoxCollider>().size = {1.8f, 1.0f, 4.2f};
    controller = &car.addComponent<VehicleController>();
    frames(50);  // settle on the springs
    state = car.getComponent<DriveState>();
  }
  void frames(int count) { testWorld.frames(count); }
  void drive(float throttle, float steer = 0.0f) {
    state->playerDriving = true;
    engine.input().setAxis("Throttle", throttle);
    engine.input().setAxis("Steer", steer);
  }
  glm::vec3 position() const { return controller->object().position(); }

  TestWorld testWorld{{.frameTime = 0.02f}};
  Engine& engine = testWorld.engine();
  VehicleController* controller = nullptr;
  DriveState* state = nullptr;
};

TEST_F(VehicleControllerTest, StandsOnItsWheelsHeldByTheHandbrakeWhenNobodyDrives) {
  ASSERT_TRUE(state);
  EXPECT_EQ(PhysicsSystem::Of(engine).world().vehicleWheelsOnGround(controller->vehicleId()), 4);
  const glm::vec3 before = position();
  // The chassis box is 1 m high, so lying on the ground its centre would be at 0.5; anything above
  // 0.6 means that the springs carry it.
  EXPECT_GT(before.y, 0.6f);  // on the springs, not on the chassis
  frames(50);
  EXPECT_LT(glm::length(position() - before), 0.05f);
  EXPECT_FLOAT_EQ(state->motorRPM, controller->idleRPM);
  EXPECT_LT(state->speed, 0.1f);
}

TEST_F(VehicleControllerTest, FullThrottleAcceleratesForwardAndTheAutomaticBoxShiftsUp) {
  drive(1.0f);
  int highestGear = 1;
  float highestRPM = 0.0f;
  // 400 frames are 8 s. Stepping them singly catches the peak gear and engine speed, which a look
  // at the final state could miss.
  for (int i = 0; i < 400; ++i) {
    frames(1);
    highestGear = std::max(highestGear, state->currentGear);
    highestRPM = std::max(highestRPM, state->motorRPM);
    ASSERT_GE(state->shiftPower, 0.0f);
    ASSERT_LE(state->shiftPower, 100.0f);
  }
  EXPECT_GT(position().z, 100.0f);
  EXPECT_LT(std::abs(position().x), 2.0f);
  EXPECT_GT(state->speed, 80.0f);  // km/h
  // DriveState holds km/h and the controller m/s, hence 3.6: 25 m/s reads as 90.
  EXPECT_NEAR(state->speed, controller->forwardSpeed() * 3.6f, 1.0f);
  EXPECT_GE(highestGear, 3);
  EXPECT_GE(highestRPM, controller->shiftUpRPM);
  EXPECT_LE(highestRPM, controller->maxRPM);
}

TEST_F(VehicleControllerTest, BrakingStopsTheCarWithoutReversing) {
  drive(1.0f);
  frames(150);
  const float fast = state->speed;
  ASSERT_GT(fast, 40.0f);
  // The throttle axis would stay at 1 from drive(), so it is released before the brake goes on.
  engine.input().setAxis("Throttle", 0.0f);
  engine.input().setAxis("Brake", 1.0f);
  frames(250);
  EXPECT_LT(state->speed, 0.5f);
  // The brake is held for 5 s, long past the stop; a gear of 0 here would mean that the held pedal
  // had selected reverse.
  EXPECT_GE(state->currentGear, 1);
  EXPECT_GE(controller->forwardSpeed(), -0.1f);
}

TEST_F(VehicleControllerTest, PositiveSteerTurnsRight) {
  drive(0.6f, 1.0f);
  frames(150);
  EXPECT_GT(position().x, 3.0f);
}

TEST_F(VehicleControllerTest, PullingBackFromStandstillEngagesReverse) {
  drive(-1.0f);
  frames(100);
  EXPECT_EQ(state->currentGear, 0);
  EXPECT_LT(position().z, -3.0f);
  EXPECT_GT(state->speed, 1.0f);  // speed reads as a magnitude
}

TEST_F(VehicleControllerTest, ForwardWhileReversingFastBrakesToAStandBeforeFirstGear) {
  drive(-1.0f);
  frames(200);
  ASSERT_EQ(state->currentGear, 0);
  ASSERT_GT(state->speed, 30.0f);
  drive(1.0f);
  frames(2);  // the controls reach the wheels a frame late
  float slowest = state->speed;
  int framesInReverse = 0;
  // The loop ends as soon as the box leaves reverse, or after 6 s if it never does; the gear
  // assertion below then tells the two apart.
  for (int i = 0; i < 300 && state->currentGear == 0; ++i) {
    frames(1);
    // Still in reverse the pedal only brakes: the car never gathers speed backwards.
    if (state->currentGear == 0) {
      // The limit follows the lowest speed so far, so small gains cannot add up: after 20 km/h a
      // reading of 20.4 passes and leaves the minimum at 20, and 20.6 then fails.
      EXPECT_LE(state->speed, slowest + 0.5f);
      slowest = std::min(slowest, state->speed);
      ++framesInReverse;
    }
  }
  // More than 0.2 s of braking in reverse rules out a box that jumps straight to first gear at
  // speed.
  EXPECT_GT(framesInReverse, 10);
  ASSERT_EQ(state->currentGear, 1);
  EXPECT_LT(slowest, 6.0f);  // km/h: first gear only once nearly stopped
  frames(100);
  EXPECT_GT(controller->forwardSpeed(), 3.0f);
}

// Two close pairs of wheels, as the city's motorbikes: too narrow to stand on the springs alone.
VehicleController& AddNarrowBike(Engine& engine, glm::vec3 at, float uprightStiffness, float rollDegrees) {
  SceneObject& bike = engine.createObject("Bike");
  bike.setPosition(at);
  // The roll is about z, the direction of travel, so the bike starts leaning sideways.
  bike.setRotation(glm::angleAxis(glm::radians(rollDegrees), glm::vec3(0, 0, 1)));
  bike.addComponent<Rigidbody>().mass = 260.0f;
  bike.addComponent<BoxCollider>().size = {0.6f, 0.8f, 2.0f};
  auto& controller = bike.addComponent<VehicleController>();
  // The wheels sit 0.44 m apart across the bike and 1.5 m apart along it. The last two flags are
  // true, false for the front pair and false, true for the rear.
  for (float z : {0.75f, -0.75f}) {
    for (float x : {0.22f, -0.22f}) controller.wheels.push_back({{x, -0.3f, z}, 0.35f, 0.25f, z > 0, z < 0});
  }
  controller.engineTorque = 70.0f;
  controller.uprightStiffness = uprightStiffness;
  // Damping drops to zero together with stiffness, so an unstabilised bike gets no help from
  // either setting.
  controller.uprightDamping = uprightStiffness > 0.0f ? 12.0f : 0.0f;
  return controller;
}

TEST_F(VehicleControllerTest, TheStabiliserHoldsANarrowBikeUprightStandingAndUnderThrottle) {
  struct Case {
    float stiffness;
    float rollDegrees;  // as placed
    bool standsUp;
  } cases[] = {{0.0f, 0.0f, false}, {0.0f, 3.0f, false}, {80.0f, 0.0f, true}, {80.0f, 20.0f, true}};
  // Bikes are placed 20 m apart because the ones that fall over stay in the scene while later
  // cases run.
  float x = 20.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stiffness " << c.stiffness << ", roll " << c.rollDegrees);
    VehicleController& bike = AddNarrowBike(engine, {x, 0.8f, 0.0f}, c.stiffness, c.rollDegrees);
    x += 20.0f;
    frames(10 * 50);
    // The y of the turned up vector is the cosine of the tilt, so 0.99 allows about 8 degrees. A
    // bike placed at 20 degrees starts at 0.94 and has to right itself to pass.
    const float up = (bike.object().rotation() * glm::vec3(0, 1, 0)).y;
    EXPECT_EQ(up > 0.99f, c.standsUp) << "up " << up;
    if (!c.standsUp) continue;
    // Ridden at full throttle and full lock it still turns, on its wheels.
    auto* bikeState = bike.object().getComponent<DriveState>();
    ASSERT_TRUE(bikeState);
    // The input axes are shared by the whole engine, so the fixture's car is marked as not driven
    // before the bike takes over.
    state->playerDriving = false;
    bikeState->playerDriving = true;
    engine.input().setAxis("Throttle", 1.0f);
    engine.input().setAxis("Steer", 0.5f);
    const glm::vec3 start = bike.object().position();
    float lowest = 1.0f;
    for (int i = 0; i < 3 * 50; ++i) {
      frames(1);
      lowest = std::min(lowest, (bike.object().rotation() * glm::vec3(0, 1, 0)).y);
    }
    // 0.85 allows a lean of about 32 degrees at the worst moment of the 3 s ride.
    EXPECT_GT(lowest, 0.85f);
    EXPECT_GT(bike.object().position().x, start.x + 3.0f);
    EXPECT_GT(bikeState->speed, 30.0f);
    // Driver and axes are reset so that the next bike settles with no input.
    bikeState->playerDriving = false;
    engine.input().setAxis("Throttle", 0.0f);
    engine.input().setAxis("Steer", 0.0f);
    bike.object().setActive(false);
  }
}

TEST_F(VehicleControllerTest, ManualBoxStepsThroughReverseNeutralAndForwardGears) {
  controller->automaticGear = false;
  frames(1);
  EXPECT_FALSE(state->automaticGear);
  // Shifts take effect at once, with no frame in between. One step down from first is neutral, and
  // the next is reverse.
  controller->ShiftDown();
  EXPECT_TRUE(state->neutralGear);
  // In neutral the engine revs up free and the car does not move.
  drive(1.0f);
  const glm::vec3 before = position();
  frames(100);
  EXPECT_GT(state->motorRPM, 3000.0f);
  EXPECT_LT(glm::length(position() - before), 0.3f);
  controller->ShiftDown();
  EXPECT_FALSE(state->neutralGear);
  EXPECT_EQ(state->currentGear, 0);
  controller->ShiftDown();  // nothing below reverse
  EXPECT_EQ(state->currentGear, 0);
  controller->ShiftUp();
  EXPECT_TRUE(state->neutralGear);
  controller->ShiftUp();
  EXPECT_EQ(state->currentGear, 1);
  frames(100);
  EXPECT_GT(position().z, before.z + 5.0f);
  EXPECT_EQ(state->currentGear, 1);  // a manual box never shifts itself
  // Index 0 is reverse, so the top gear is the size minus one. Ten steps from first reach at most
  // index 11, enough for a list of up to twelve ratios.
  for (int i = 0; i < 10; ++i) controller->ShiftUp();
  EXPECT_EQ(state->currentGear, static_cast<int>(controller->gearRatios.size()) - 1);
}

TEST_F(VehicleControllerTest, SwitchedOffTheVehicleStopsAndStaysOnTheGround) {
  drive(1.0f);
  frames(100);
  ASSERT_GT(state->speed, 20.0f);
  // The throttle axis is still at 1 here, so the car has to come to rest in spite of the held
  // pedal.
  controller->setEnabled(false);
  frames(200);
  EXPECT_LT(glm::length(controller->object().getComponent<Rigidbody>()->velocity()), 0.5f);
  EXPECT_EQ(PhysicsSystem::Of(engine).world().vehicleWheelsOnGround(controller->vehicleId()), 4);
}

TEST_F(VehicleControllerTest, RemovingTheChassisRemovesTheVehicleAndAKinematicChassisIsLeftAlone) {
  PhysicsWorld& world = PhysicsSystem::Of(engine).world();
  const VehicleId id = controller->vehicleId();
  ASSERT_TRUE(world.isValid(id));
  auto* body = controller->object().getComponent<Rigidbody>();
  // A kinematic chassis must ignore the full throttle below: after 0.4 s it is still at z = 0.
  body->setKinematic(true);
  drive(1.0f);
  frames(20);
  EXPECT_TRUE(std::isfinite(position().y));
  EXPECT_NEAR(position().z, 0.0f, 0.01f);
  body->setKinematic(false);
  // Switching off the collider invalidates the vehicle id immediately; no frame is run before the
  // check.
  controller->object().getComponent<BoxCollider>()->setEnabled(false);
  EXPECT_FALSE(world.isValid(id));
  EXPECT_THROW(world.addVehicle(ColliderId{}, VehicleDesc{}), std::invalid_argument);
}

}  // namespace
}  // namespace cm
