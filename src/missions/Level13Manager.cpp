// Every frame outside the band schedules one more game-over call and any frame inside cancels them
// all, so only an unbroken six seconds outside loses.
#include "missions/Level13Manager.h"

#include <glm/geometric.hpp>

#include "flow/GameManager.h"
#include "missions/MissionObjects.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/kits/vehicles/vehicle_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace cm {

namespace {
// Runs the follow mission in stages. A vehicle entering the marker is frozen while the other car's
// driver is switched on, Restore frees it after the pause, and from then on update turns the gap
// between player and car into the bar, the label and a delayed loss. startChase_ separates the
// stages: until Restore raises it, update does nothing.
constexpr const char* tooCloseText = "You are getting too Close! Back Off!";
constexpr const char* followText = "Follow the Car";
constexpr const char* tooFarText = "You are loosing him! Quickly Go towards him!";

// Switching off the controller stops the driving and freezing the body stops the momentum, so both
// are needed to hold a moving car. A null vehicle is ignored, which covers one that is gone by the
// time Restore runs.
void HoldVehicle(SceneObject* vehicle, bool held) {
  if (!vehicle) return;
  if (auto* controller = vehicle->getComponentInParent<VehicleController>()) controller->setEnabled(!held);
  if (auto* body = vehicle->getComponentInParent<Rigidbody>()) held ? body->FreezeAll() : body->ReleaseAll();
}
}  // namespace

void Level13Manager::Describe(TypeBuilder<Level13Manager>& t) {
  t.field("text", &Level13Manager::text)
      .field("musicChange", &Level13Manager::musicChange)
      .field("imageDistance", &Level13Manager::imageDistance)
      .operation("Restore", &Level13Manager::Restore)
      .operation("CallGameOver", &Level13Manager::CallGameOver);
}

void Level13Manager::start() {
  startChase_ = false;
  player = engine().findWithTag("Player");
  opponentCar = engine().findWithTag("OpponentCar");
  mainCamera = engine().findWithTag("MainCamera");
}

void Level13Manager::onTriggerEnter(Collider& other) {
  if (!started()) return;
  Enter(other.object());
}

void Level13Manager::Enter(SceneObject& vehicle) {
  if (!vehicle.compareTag("Vehicle")) return;
  Log::Write(vehicle.name());
  myVehicle = &vehicle;
  HoldVehicle(&vehicle, true);
  // The followed car sets off while the player's is still held, so it gains a head start of
  // startPause, three seconds.
  if (SceneObject* car = opponentCar.get())
    if (auto* driver = car->getComponent<TrafficDriver>()) driver->setEnabled(true);
  // The marker's look is its children; its own collider is the trigger.
  for (SceneObject* part : object().children()) part->setActive(false);
  if (SceneObject* p = player.get()) p->sendMessage("UpdatePointsOnMap", {}, /*requireReceiver=*/false);
  // With the collider off, the marker cannot be entered again, which would schedule a second
  // Restore and play the music twice.
  if (auto* trigger = object().getComponent<Collider>()) trigger->setEnabled(false);
  invoke("Restore", startPause);
}

void Level13Manager::Restore() {
  startChase_ = true;
  if (SceneObject* camera = mainCamera.get())
    if (auto* source = camera->getComponent<AudioSource>()) source->playOneShot(musicChange);
  HoldVehicle(myVehicle.get(), false);
}

void Level13Manager::update() {
  if (!startChase_) return;
  SceneObject* p = player.get();
  SceneObject* car = opponentCar.get();
  // Losing either object skips the frame: the label and bar keep their last state, and loss calls
  // already scheduled stay pending.
  if (!p || !car) return;
  distance_ = glm::distance(p->position(), car->position());
  // The fill is the share of tooFar: 25 units give 25 / 50 = 0.5, and a gap beyond 50 passes a
  // value above 1.
  if (SceneObject* bar = imageDistance.get())
    if (auto* image = bar->getComponent<Image>()) image->setFillAmount(distance_ / tooFar);
  if (distance_ < tooClose) {
    invoke("CallGameOver", outOfBandTime);
    SetLabel(text.get(), tooCloseText);
  } else if (distance_ > tooClose && distance_ < tooFar) {
    // After five seconds at 55 units, one frame at 45 drops the pending loss, and the next time
    // out waits the full six again.
    cancelInvoke("CallGameOver");
    SetLabel(text.get(), followText);
  } else {
    invoke("CallGameOver", outOfBandTime);
    SetLabel(text.get(), tooFarText);
  }
}

// The chase end may clear the mission with the player still too close or too far behind.
void Level13Manager::CallGameOver() {
  if (!MissionCleared()) GameManager::GameOver = true;
}

}  // namespace cm
