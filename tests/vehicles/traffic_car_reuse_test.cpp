// Traffic cars the despawner removes are parked and handed out again: a reused car must start exactly as a
// new one, with handles into its old life empty and those between its own objects pointing into the new.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "combat/DestroyGameObject.h"
#include "platform/core/engine.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/kits/vehicles/traffic_route.h"
#include "platform/kits/vehicles/vehicle_controller.h"
#include "platform/media/mesh_renderer.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_system.h"
#include "support/harness.h"
#include "vehicles/CarComponents.h"

namespace cm {
namespace {

// A square loop, and a car shaped like the city's traffic car.
constexpr const char* reuseScene = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [300, 1, 300]}]},
  {"name": "Player", "tag": "Player", "position": [0, 0, 0]},
  {"name": "Passenger", "position": [5, 0, 5]},
  {"name": "Loop", "components": [{"type": "TrafficRoute",
     "points": [[-40, 0.5, -40], [-40, 0.5, 40], [40, 0.5, 40], [40, 0.5, -40]]}]},
  {"name": "Traffic", "components": [{"type": "TrafficManager", "vehicleTemplates": ["car"], "maxVehicles": 0,
                                      "minSpawnDistance": 30, "maxSpawnDistance": 80, "spawnClearance": 10}]}
 ],
 "templates": [
  {"id": "ragdoll", "name": "DriverRagdoll"},
  {"id": "car", "name": "TrafficCar",
   "components": [{"type": "Rigidbody", "mass": 1200, "angularDrag": 0.3},
                  {"type": "BoxCollider", "size": [1.8, 1, 4.2]}, {"type": "DriveState"},
                  {"type": "VehicleController"},
                  {"type": "CarComponents", "handleTrigger": "handle", "door": "door", "sitPoint": "seat",
                   "driverRagd": "ragdoll", "driver": "npc",
                   "cameraViewSetting": {"cameraViews": ["hood"], "distance": 6, "height": 2, "Angle": 15}},
                  {"type": "TrafficDriver", "cruiseSpeed": 9},
                  {"type": "DestroyGameObject", "clearDistance": 200, "myBody": "body", "vehicle": true}],
   "children": [
     {"id": "handle", "name": "Handle", "position": [-1.6, -0.4, 0.4]},
     {"id": "door", "name": "Door", "position": [-0.9, 0.0, 0.4]},
     {"id": "seat", "name": "Seat", "position": [-0.4, 0.1, 0.0]},
     {"id": "hood", "name": "HoodView", "position": [0, 1.1, 1.2]},
     {"name": "EntryTrigger", "tag": "EnteringTrigger", "position": [-1.8, 0, 0],
      "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1.8, 2.0, 3.4]}]},
     {"id": "npc", "name": "Driver", "position": [-0.4, 0.1, 0.0]},
     {"id": "body", "name": "Body", "components": [{"type": "MeshRenderer", "mesh": "car", "size": [1.8, 1, 4.2]}]}]}]})";

// Car states are compared as strings, so four decimals decide what counts as equal: 1.00001 and
// 1.00002 both print as 1.0000.
std::string Text(glm::vec3 v) { return fmt::format("({:.4f}, {:.4f}, {:.4f})", v.x, v.y, v.z); }
// Prints w first, the order glm::quat takes in its constructor, so an unturned child reads
// (1.0000, 0.0000, 0.0000, 0.0000).
std::string Text(glm::quat q) { return fmt::format("({:.4f}, {:.4f}, {:.4f}, {:.4f})", q.w, q.x, q.y, q.z); }

// Everything about a car that does not depend on where it was put down, by name.
std::map<std::string, std::string> CarState(SceneObject& car) {
  std::map<std::string, std::string> out;
  // Two nulls count as "no". Without that, an empty handle compared with a child that is gone
  // would pass as a match.
  const auto is = [](const void* a, const void* b) { return a && a == b ? "yes" : "no"; };
  out["tag"] = car.tag();
  out["objects below"] = std::to_string(car.children().size());
  // Local poses are used because world poses change with the spawn point. Entries are keyed by the
  // child's name, so two children sharing a name would overwrite each other here; the template
  // gives each child its own.
  for (const SceneObject* child : car.children()) {
    out[child->name() + " local pose"] = Text(child->localPosition()) + Text(child->localRotation());
    out[child->name() + " active"] = child->activeSelf() ? "yes" : "no";
  }
  const auto* drive = car.getComponent<DriveState>();
  // Components are read without null checks, here and below, so this may only be called on a car
  // whose template has all of them, and whose "Body" child is present.
  out["drive state"] = fmt::format("speed {} gear {} auto {} neutral {} rpm {} shift {} player {}",
                                   drive->speed, drive->currentGear, drive->automaticGear, drive->neutralGear,
                                   drive->motorRPM, drive->shiftPower, drive->playerDriving);
  const auto* controller = car.getComponent<VehicleController>();
  const DriveInput& input = controller->driverInput();
  // The last entry checks a link rather than a number: the controller must drive the DriveState of
  // this same car.
  out["controller"] =
      fmt::format("throttle {} steer {} brake {} handbrake {} forward {:.4f} auto {} state {}",
                  input.throttle, input.steer, input.brake, input.handbrake, controller->forwardSpeed(),
                  controller->automaticGear, is(controller->state(), drive));
  auto* body = car.getComponent<Rigidbody>();
  out["rigid body"] =
      fmt::format("velocity {} spin {} mass {} kinematic {} gravity {}", Text(body->velocity()),
                  Text(body->angularVelocity()), body->mass, body->isKinematic, body->useGravity);
  auto* seats = car.getComponent<CarComponents>();
  // Each handle is compared by address with this car's own child, so one still pointing at another
  // object reads "no". The view is examined only when the list holds exactly one, which keeps the
  // index in range; any other size prints "none".
  out["seats"] = fmt::format(
      "driver is its own {} handle {} door {} seat {} views {} driving {} distance {}",
      is(seats->driver.get(), car.findChild("Driver")),
      is(seats->handleTrigger.get(), car.findChild("Handle")), is(seats->door.get(), car.findChild("Door")),
      is(seats->sitPoint.get(), car.findChild("Seat")),
      seats->cameraViewSetting.cameraViews.size() == 1
          ? is(seats->cameraViewSetting.cameraViews[0].get(), car.findChild("HoodView"))
          : "none",
      seats->driving, seats->cameraViewSetting.distance);
  // A delayed call left over from an earlier life would fire on the new one, so a pending
  // LeavingCar is part of the state.
  out["scheduled"] = seats->isInvoking("LeavingCar") ? "LeavingCar" : "nothing";
  auto* driver = car.getComponent<TrafficDriver>();
  // The route is an object outside the car, so its name is recorded instead of a check against the
  // car's children.
  out["traffic driver"] = fmt::format("enabled {} cruise {} route {}", driver->enabled(), driver->cruiseSpeed,
                                      driver->route ? driver->route->object().name() : "none");
  auto* despawner = car.getComponent<DestroyGameObject>();
  // The template leaves myRoot out, so for this field it is enough to record whether something has
  // been put there.
  out["despawner"] =
      fmt::format("body is its own {} root {} distance {}",
                  is(despawner->myBody.get(), car.findChild("Body")->getComponent<MeshRenderer>()),
                  despawner->myRoot ? "set" : "unset", despawner->clearDistance);
  return out;
}

// Each test runs the same cycle: spawn() a car, disturb it, despawnAll(), then spawn() again and
// see what comes back. At most one car is alive at a time, and spawn() relies on that to pick the
// right one.
class TrafficCarReuseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.loadText(reuseScene, "reuse.json");
    manager = engine.find("Traffic")->getComponent<TrafficManager>();
    player = engine.find("Player");
    frames(1);
  }
  void frames(int n) { world.frames(n); }
  SceneObject* spawn() {
    // The scene starts with maxVehicles at 0. Raising it to one above the present count makes room
    // for exactly one more car.
    manager->maxVehicles = manager->currentVehicles + 1;
    manager->SpawnNow();
    auto drivers = engine.findObjectsOfType<TrafficDriver>();
    // Takes the last driver found, which is unambiguous only while a single car exists. Null means
    // that nothing was spawned, so callers assert on it before use.
    return drivers.empty() ? nullptr : &drivers.back()->object();
  }
  // The player walks far off for a frame, so the despawner takes every car, then comes back.
  void despawnAll() {
    // The route stays within 40 units of the origin on both axes, so at z = 5000 the player is far
    // beyond the template's clearDistance of 200, wherever on the loop a car is.
    player->setPosition({0, 0, 5000});
    frames(1);
    player->setPosition({0, 0, 0});
    frames(1);
  }
  // Counts idle copies of the first template, which is the only one this scene lists.
  std::size_t parked() { return SceneSystem::Of(engine).pooledIdle(manager->vehicleTemplates.at(0)); }

  // Must stay declared before engine, which is initialised from it. At 0.02 s a frame, frames(50)
  // is one second.
  TestWorld world{{.game = true, .frameTime = 0.02f}};
  Engine& engine = world.engine();
  TrafficManager* manager = nullptr;
  SceneObject* player = nullptr;
};

TEST_F(TrafficCarReuseTest, ACarDrivenCrashedAndTamperedWithComesBackAsANewOne) {
  SceneObject* car = spawn();
  ASSERT_NE(car, nullptr);
  // Taken before any frame runs. The second snapshot is also taken straight after spawn(), so the
  // two lives are compared at the same moment.
  const auto fresh = CarState(*car);

  // Driven along the loop, run into a block dropped in its way, then changed the ways the game changes cars.
  frames(300);
  auto* drive = car->getComponent<DriveState>();
  auto* seats = car->getComponent<CarComponents>();
  const float cruising = drive->speed;
  // Six seconds of driving must have brought the car to a real speed; otherwise the drop checked
  // after the crash would prove nothing.
  ASSERT_GT(cruising, 20.0f);
  const glm::vec3 ahead = car->position() + car->forward() * 5.0f;
  // The doubled braces are literal ones for fmt; only the two single pairs take x and z. At height
  // 1.5 the 3-unit-high block rests on the ground, whose top is at y = 0.
  world.loadText(fmt::format(R"({{"objects": [{{"name": "Block", "position": [{}, 1.5, {}],
                                 "components": [{{"type": "BoxCollider", "size": [6, 3, 6]}}]}}]}})",
                             ahead.x, ahead.z),
                 "block.json");
  frames(50);
  // The bound is relative: a car that cruised at 24 must be below 12 one second later.
  EXPECT_LT(drive->speed, cruising * 0.5f) << "it hit the block";
  car->setTag("Vehicle");
  drive->playerDriving = true;
  drive->neutralGear = true;
  drive->currentGear = 3;
  car->getComponent<VehicleController>()->setDriverInput({1.0f, -0.5f, 0.2f, false});
  car->getComponent<VehicleController>()->automaticGear = false;
  car->getComponent<Rigidbody>()->setVelocity({3, 4, 12});
  car->getComponent<Rigidbody>()->setAngularVelocity({0, 2, 0});
  car->getComponent<Rigidbody>()->mass = 400.0f;
  car->findChild("Door")->setLocalRotation(glm::angleAxis(1.2f, glm::vec3(0, 1, 0)));
  car->findChild("Body")->setActive(false);
  // Points the handle at an object outside the car, which the next life must not inherit.
  seats->driver = engine.find("Passenger");
  seats->cameraViewSetting.distance = 1.0f;
  // Thirty seconds is far longer than the frames left before the car is despawned, so the call is
  // still pending when the car is parked.
  seats->invoke("LeavingCar", 30.0f);
  car->getComponent<TrafficDriver>()->setEnabled(false);
  car->getComponent<TrafficDriver>()->cruiseSpeed = 30.0f;
  car->getComponent<DestroyGameObject>()->myRoot = car;
  frames(2);
  // Guards the main comparison below, which would pass trivially if nothing had changed. It proves
  // only that at least one entry differs, not that each change is visible.
  ASSERT_NE(CarState(*car), fresh) << "the changes took";

  despawnAll();
  EXPECT_EQ(manager->currentVehicles, 0);
  EXPECT_EQ(parked(), 1u);
  SceneObject* again = spawn();
  // Address equality is what shows reuse here, together with the idle count going from 1 back to
  // 0.
  ASSERT_EQ(again, car) << "the parked car is handed out again";
  EXPECT_EQ(parked(), 0u);
  EXPECT_EQ(CarState(*again), fresh);

  // And it drives off along the route as the first one did.
  frames(150);
  // Three seconds of driving show that the reused car works, beyond having the right values at the
  // start.
  EXPECT_GT(again->getComponent<DriveState>()->speed, 10.0f);
  EXPECT_EQ(again->getComponent<CarComponents>()->driver.get(), again->findChild("Driver"));
}

TEST_F(TrafficCarReuseTest, HandlesIntoTheOldLifeReadEmptyAndTheNewLifeHasItsOwn) {
  SceneObject* car = spawn();
  ASSERT_NE(car, nullptr);
  frames(10);
  // These handles are taken in the first life, one for the car, two for children and two for
  // components, so that each kind is tried.
  const Ref<SceneObject> oldCar(car);
  const Ref<SceneObject> oldSeat(car->findChild("Seat"));
  const Ref<SceneObject> oldDriver(car->findChild("Driver"));
  const Ref<CarComponents> oldSeats(car->getComponent<CarComponents>());
  const Ref<MeshRenderer> oldBody(car->findChild("Body")->getComponent<MeshRenderer>());
  despawnAll();
  SceneObject* again = spawn();
  // The rest depends on this: with the same object back at the same address, an old handle can
  // read empty only if it tells one life from the next.
  ASSERT_EQ(again, car);

  for (const bool empty : {!oldCar, !oldSeat, !oldDriver, !oldSeats, !oldBody}) EXPECT_TRUE(empty);
  auto* seats = again->getComponent<CarComponents>();
  EXPECT_EQ(seats->sitPoint.get(), again->findChild("Seat"));
  EXPECT_EQ(seats->driver.get(), again->findChild("Driver"));
  EXPECT_EQ(again->getComponent<DestroyGameObject>()->myBody.get(),
            again->findChild("Body")->getComponent<MeshRenderer>());
  // The new life's handles are live ones: taken now, they read the car.
  EXPECT_EQ(Ref<SceneObject>(again->findChild("Seat")).get(), seats->sitPoint.get());
}

TEST_F(TrafficCarReuseTest, ACarWhoseDriverWasThrownOutIsNotReused) {
  SceneObject* car = spawn();
  ASSERT_NE(car, nullptr);
  frames(5);
  car->getComponent<CarComponents>()->driving = false;  // hijacked: the NPC goes out as a ragdoll
  frames(2);
  // The car has lost a child and is no longer a complete copy of its template.
  ASSERT_EQ(car->findChild("Driver"), nullptr);
  const Ref<SceneObject> old(car);
  despawnAll();
  // The handle would also read empty for a parked car, so the idle count of 0 is needed to show
  // that this one was not kept.
  EXPECT_FALSE(old);
  EXPECT_EQ(parked(), 0u);
  SceneObject* next = spawn();
  ASSERT_NE(next, nullptr);
  // Checks the driver and not the address, because a new car may happen to be allocated where the
  // old one was.
  EXPECT_NE(next->findChild("Driver"), nullptr) << "a new copy, driver and all";
}

}  // namespace
}  // namespace cm
