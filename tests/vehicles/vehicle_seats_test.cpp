// Seats with the kit's getting in and out: the "Vehicle" tag, the driver pinned to the seat, hijacking an
// NPC-driven car (ragdoll once per car), cameras switched while seated, and bikes.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/kits/vehicles/vehicle_camera.h"
#include "platform/kits/vehicles/vehicle_user.h"
#include "platform/media/camera.h"
#include "platform/physics/collider.h"
#include "support/harness.h"
#include "vehicles/BikeComponents.h"
#include "vehicles/CarComponents.h"

namespace cm {
namespace {

constexpr const char* seatScene = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]},
  {"name": "Traffic", "components": [{"type": "TrafficManager", "playerCamera": "footCam", "vehicleCamera": "carCam"}]},
  {"id": "footCam", "name": "PlayerCamera", "components": [{"type": "Camera"}]},
  {"id": "carCam", "name": "VehicleCamera", "components": [{"type": "Camera", "enabled": false},
                                                           {"type": "VehicleCamera", "enabled": false}]},
  {"name": "Player", "tag": "Player", "position": [-2.2, 1, 0],
   "components": [{"type": "Rigidbody", "mass": 70, "constraints": 56},
                  {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8}, {"type": "VehicleUser"}]},
  {"name": "Car", "position": [0, 1, 0],
   "components": [{"type": "Rigidbody", "mass": 1200}, {"type": "BoxCollider", "size": [1.8, 1, 4.2]},
                  {"type": "VehicleController"}, {"type": "TrafficDriver"},
                  {"type": "CarComponents", "handleTrigger": "handle", "door": "door", "sitPoint": "seat",
                   "driver": "npc", "driverRagd": "ragdoll",
                   "cameraViewSetting": {"distance": 7, "height": 2.5, "Angle": 12, "cameraViews": ["hood"]}}],
   "children": [
     {"id": "handle", "name": "Handle", "position": [-1.6, 0, 0.3]},
     {"id": "door", "name": "Door", "position": [-0.9, 0, 0.3]},
     {"id": "seat", "name": "Seat", "position": [-0.4, 0.2, 0]},
     {"id": "hood", "name": "HoodView", "position": [0, 1, 1.5]},
     {"name": "Entry", "tag": "EnteringTrigger", "position": [-1.8, 0, 0],
      "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1.6, 2, 3]}]},
     {"id": "npc", "name": "Driver", "position": [-0.4, 0.2, 0]}]}
 ],
 "templates": [{"id": "ragdoll", "name": "DriverRagdoll"}]})";

// Most tests start with the player on foot beside an NPC-driven car, then use press() to get in or
// out and untilSeated() to wait for the hijack to finish. The raw pointers stay usable because
// neither the car nor the player is destroyed.
class VehicleSeatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.loadText(seatScene, "seats.json");
    car = engine.find("Car");
    player = engine.find("Player");
    seat = car->getComponent<CarComponents>();
    user = player->getComponent<VehicleUser>();
    // Gives the bodies time to settle and the trigger time to notice the player, so the car is in
    // reach when a test begins.
    frames(20);
  }
  void frames(int n) { world.frames(n); }
  void press() {
    // The same button gets in and out, depending on the user's phase. Exactly one frame runs, so
    // checks after press() see the first frame's effect.
    engine.input().pressButton("EnterVehicle");
    frames(1);
  }
  bool vehicleCameraOn() { return engine.find("VehicleCamera")->getComponent<VehicleCamera>()->enabled(); }
  bool playerCameraOn() { return engine.find("PlayerCamera")->getComponent<Camera>()->enabled(); }
  // Frames until the player is the car's driver; fails the test after five seconds.
  void untilSeated() {
    for (int i = 0; i < 250 && seat->driver.get() != player; ++i) frames(1);
    // A failed ASSERT returns only from this helper; the calling test carries on and fails at its
    // own checks.
    ASSERT_EQ(seat->driver.get(), player);
  }

  // Must come before engine and log, which are references taken from it during construction.
  TestWorld world{{.game = true, .frameTime = 0.02f}};
  Engine& engine = world.engine();
  LogCapture& log = world.log();
  SceneObject* car = nullptr;
  SceneObject* player = nullptr;
  CarComponents* seat = nullptr;
  VehicleUser* user = nullptr;
};

TEST_F(VehicleSeatsTest, HijackThrowsTheNpcOutAsARagdollAndThePlayerTakesTheWheel) {
  ASSERT_EQ(user->reachableVehicle(), car);
  // The comparison can be exact because the driver is placed at the seat's own position while
  // driving.
  EXPECT_EQ(engine.find("Car/Driver")->position(), engine.find("Car/Seat")->position());
  press();
  // The first frame after the kit clears driving: the driver goes to the handle and is replaced there.
  EXPECT_FALSE(seat->driving);
  EXPECT_EQ(engine.find("Car/Driver"), nullptr);
  SceneObject* ragdoll = engine.find("DriverRagdoll");
  ASSERT_TRUE(ragdoll);
  EXPECT_LT(glm::distance(ragdoll->position(), engine.find("Car/Handle")->position()), 1e-4f);
  // The log text joins "Driver is" and the object's name without a space, so the second "Driver"
  // is the NPC's name.
  EXPECT_EQ(log.count("Driver isDriver"), 1);
  EXPECT_TRUE(log.contains("DriverRagdoll"));
  EXPECT_FALSE(car->getComponent<TrafficDriver>()->enabled());
  EXPECT_EQ(user->phase(), VehicleUser::Phase::OpeningDoor);
  // The tag comes with the player taking the seat, not with the eviction, so it must still be
  // missing here.
  EXPECT_NE(car->tag(), "Vehicle");

  untilSeated();
  // Tagged in the very frame the player became the driver, and pinned to the seat.
  EXPECT_EQ(car->tag(), "Vehicle");
  EXPECT_TRUE(seat->driving);
  EXPECT_LT(glm::distance(player->position(), engine.find("Car/Seat")->position()), 1e-4f);
  EXPECT_TRUE(car->getComponent<DriveState>()->playerDriving);
  EXPECT_TRUE(vehicleCameraOn());
  EXPECT_FALSE(playerCameraOn());
  auto* follow = engine.find("VehicleCamera")->getComponent<VehicleCamera>();
  // The camera takes over this car's own cameraViewSetting: distance 7, height 2.5, angle 12 and a
  // single view.
  EXPECT_EQ(follow->target.get(), car);
  EXPECT_FLOAT_EQ(follow->distance, 7.0f);
  EXPECT_FLOAT_EQ(follow->height, 2.5f);
  EXPECT_FLOAT_EQ(follow->angle, 12.0f);
  ASSERT_EQ(follow->cameraViews.size(), 1u);
  // With the collider off, the seated player's capsule cannot push against the car it sits in.
  EXPECT_FALSE(player->getComponent<CapsuleCollider>()->enabled());
  // Still one: taking the seat must not evict or log a driver a second time.
  EXPECT_EQ(log.count("Driver isDriver"), 1);
}

TEST_F(VehicleSeatsTest, GettingOutRestoresTheCharacterAndTheCarKeepsItsTag) {
  press();
  untilSeated();
  press();
  EXPECT_EQ(user->phase(), VehicleUser::Phase::GettingOut);
  EXPECT_FALSE(car->getComponent<DriveState>()->playerDriving);
  // 60 frames of 0.02 s give the exit 1.2 seconds to finish.
  frames(60);
  EXPECT_EQ(user->phase(), VehicleUser::Phase::OnFoot);
  EXPECT_EQ(seat->driver.get(), nullptr);
  // A player still parented to the car would be carried along when it moves.
  EXPECT_EQ(player->parent(), nullptr);
  EXPECT_TRUE(player->getComponent<CapsuleCollider>()->enabled());
  EXPECT_FALSE(vehicleCameraOn());
  EXPECT_TRUE(playerCameraOn());
  EXPECT_EQ(car->tag(), "Vehicle");
  // Only x and z are compared, because the player's standing height differs from the handle's.
  EXPECT_LT(glm::distance(
                glm::vec2(player->position().x, player->position().z),
                glm::vec2(engine.find("Car/Handle")->position().x, engine.find("Car/Handle")->position().z)),
            0.5f);
  // Standing at the handle it can get straight back in.
  frames(5);
  EXPECT_EQ(user->reachableVehicle(), car);
}

// A car that ends on its roof or on the driver's side puts its handle at or under the ground; the player
// gets out standing on the ground beside it, never inside the ground or falling through it.
TEST_F(VehicleSeatsTest, GettingOutOfACarOnItsSideOrRoofStandsThePlayerOnTheGround) {
  struct Case {
    const char* how;
    glm::vec3 axis;
    float degrees;
    float restingHeight;
  };
  // Each resting height is half the box's size along the axis that ends up vertical: 1.8 / 2 = 0.9
  // on a side, 1 / 2 = 0.5 on the roof, 4.2 / 2 = 2.1 on the nose. Turning +90 degrees about z
  // takes the handle from x = -1.6 to 1.6 below the car's centre, so with the centre at 0.9 it
  // lies at y = -0.7, under the ground.
  const Case cases[] = {{"driver's side down", {0, 0, 1}, 90.0f, 0.9f},
                        {"passenger's side down", {0, 0, 1}, -90.0f, 0.9f},
                        {"on its roof", {0, 0, 1}, 180.0f, 0.5f},
                        {"nose down", {1, 0, 0}, 90.0f, 2.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // The cases share one car and one player, so both are put back upright in their starting
    // places each time.
    car->setRotation(glm::quat(1, 0, 0, 0));
    car->setPosition(glm::vec3(0, 1, 0));
    player->setRotation(glm::quat(1, 0, 0, 0));
    player->setPosition(glm::vec3(-2.2f, 1, 0));
    frames(10);
    press();
    // The first case hijacks the NPC; later ones find the seat left empty by the previous exit.
    untilSeated();
    // The car is turned only once the player is seated, so getting in is the same in each case and
    // only getting out varies.
    car->setRotation(glm::angleAxis(glm::radians(c.degrees), c.axis));
    car->setPosition(glm::vec3(0.0f, c.restingHeight, 0.0f));
    frames(50);
    press();
    // Three seconds are enough for a player placed in or under the ground to be seen falling.
    frames(150);
    ASSERT_EQ(user->phase(), VehicleUser::Phase::OnFoot);
    const glm::vec3 at = player->position();
    // The capsule is 1.8 high, so a standing player's centre is near y = 0.9, and the bounds leave
    // room on both sides.
    EXPECT_GT(at.y, 0.5f) << "standing on the ground, not in it";
    EXPECT_LT(at.y, 1.5f);
    EXPECT_LT(glm::distance(glm::vec2(at.x, at.z), glm::vec2(car->position().x, car->position().z)), 4.0f);
  }
}

TEST_F(VehicleSeatsTest, ASecondNpcDriverIsHeldAtTheHandleButNotThrownOut) {
  // The first hijack uses up the car's single ragdoll, which sets up the case below.
  press();
  untilSeated();
  press();
  frames(60);
  SceneObject& second = engine.createObject("SecondDriver", car);
  seat->DriverEnter(&second);
  // Clearing driving is what evicts a driver; the kit does the same when the player hijacks the
  // car.
  seat->driving = false;
  frames(3);
  EXPECT_TRUE(engine.find("Car/SecondDriver"));
  EXPECT_LT(glm::distance(second.position(), engine.find("Car/Handle")->position()), 1e-4f);
  int ragdolls = 0;
  // Walks all objects because find() returns one match and could not show a duplicate.
  for (SceneObject* o : engine.allObjects()) ragdolls += o->name() == "DriverRagdoll" ? 1 : 0;
  EXPECT_EQ(ragdolls, 1);
  EXPECT_EQ(log.count("Driver isSecondDriver"), 3);  // logged every frame it is held
  // Until this call the evicted driver stays held at the handle; it empties the seat.
  seat->LeavingCar();
  EXPECT_EQ(seat->driver.get(), nullptr);
}

TEST_F(VehicleSeatsTest, LeavingTheTriggerPutsTheCarOutOfReach) {
  // Well outside the trigger, whose far edge is at x = -2.6.
  player->setPosition({-12.0f, 1.0f, 0.0f});
  frames(3);
  EXPECT_EQ(user->reachableVehicle(), nullptr);
  press();
  frames(60);
  // With no vehicle in reach the press must do nothing, even after 1.2 seconds, and the NPC must
  // keep driving.
  EXPECT_EQ(user->phase(), VehicleUser::Phase::OnFoot);
  EXPECT_TRUE(seat->driving);
  EXPECT_TRUE(engine.find("Car/Driver"));
}

TEST(BikeSeatTest, EveryEvictedRiderBecomesARagdollAndThePlayerMarksTheBike) {
  TestWorld world{{.game = true}};
  Engine& engine = world.engine();
  world.loadText(R"({"objects": [
    {"name": "Bike", "components": [{"type": "BikeComponents", "sitPoint": "seat", "handleTrigger": "handle",
                                     "driver": "rider", "driverRagd": "ragdoll"}],
     "children": [{"id": "seat", "name": "Seat", "position": [0, 1, 0]},
                  {"id": "handle", "name": "Handle", "position": [1, 0, 0]},
                  {"id": "rider", "name": "Rider", "position": [5, 5, 5]}]},
    {"name": "Player", "tag": "Player"}],
   "templates": [{"id": "ragdoll", "name": "RiderRagdoll"}]})",
                 "bike.json");
  SceneObject* bike = engine.find("Bike");
  auto* seat = bike->getComponent<BikeComponents>();
  engine.frame(0.02f);
  // The rider starts at (5, 5, 5) and one frame moves it to the seat. The bike is at the origin
  // and has no Rigidbody, so it does not fall and the seat's local position is also its world
  // position.
  EXPECT_EQ(engine.find("Bike/Rider")->position(), glm::vec3(0, 1, 0));

  auto countRagdolls = [&] {
    int n = 0;
    for (SceneObject* o : engine.allObjects()) n += o->name() == "RiderRagdoll" ? 1 : 0;
    return n;
  };
  seat->driving = false;
  engine.frame(0.02f);
  EXPECT_EQ(countRagdolls(), 1);
  EXPECT_EQ(engine.find("Bike/Rider"), nullptr);
  EXPECT_EQ(engine.find("RiderRagdoll")->position(), glm::vec3(0, 1, 0));  // where the rider sat
  // No once-only guard on a bike.
  seat->DriverSend(&engine.createObject("Rider2", bike));
  engine.frame(0.02f);
  EXPECT_EQ(countRagdolls(), 2);

  seat->DriverSend(engine.find("Player"));
  engine.frame(0.02f);
  // The test never sets driving back to true; handing the seat to the player does.
  EXPECT_TRUE(seat->driving);
  EXPECT_EQ(bike->tag(), "Vehicle");
  EXPECT_EQ(engine.find("Player")->position(), glm::vec3(0, 1, 0));
  seat->DriverNull();
  engine.frame(0.02f);
  // Emptying the seat leaves the tag in place, as on the car.
  EXPECT_EQ(bike->tag(), "Vehicle");
}

}  // namespace
}  // namespace cm
