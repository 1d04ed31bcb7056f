// Only hits after start-up count, so a car whose component is switched on later cannot be worn down
// beforehand. Once the mission is cleared, a ram changes nothing.
#include "missions/CollisionCar.h"

#include <array>
#include <string_view>

#include <glm/vec3.hpp>

#include "flow/GameManager.h"
#include "missions/MissionObjects.h"
#include "platform/core/engine.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/physics/physics_system.h"
#include "platform/scene/scene_system.h"

namespace cm {

namespace {
// Missions where one ram wrecks the car and no health bar shows.
constexpr std::array<std::string_view, 2> oneRamScenes{"Level13", "Level15"};
// The follow mission, where wrecking the car loses.
constexpr std::string_view followScene = "Level13";
// Equal to the default health, so one ram takes 100 - 100 = 0 and wrecks the car; a scene that
// sets health above 100 would need more rams.
constexpr float oneRamDamage = 100.0f;
// With the default health of 100, nine rams leave 10 and a bar fill of 0.1; the tenth reaches 0
// and wrecks the car.
constexpr float wearDamage = 10.0f;
constexpr glm::vec3 crashCameraOffset{4.0f, 4.0f, 4.0f};
}  // namespace

void CollisionCar::Describe(TypeBuilder<CollisionCar>& t) {
  t.field("vehicleHealth", &CollisionCar::vehicleHealth)
      .field("vehicleHealthBar", &CollisionCar::vehicleHealthBar)
      .field("health", &CollisionCar::health)
      .field("smokeEffect", &CollisionCar::smokeEffect)
      .field("animatedCamera", &CollisionCar::animatedCamera)
      .field("mainCamera", &CollisionCar::mainCamera)
      .field("canvas1", &CollisionCar::canvas1)
      .field("canvas2", &CollisionCar::canvas2)
      .operation("LevelCompleteCall", &CollisionCar::LevelCompleteCall)
      .operation("GameOverCall", &CollisionCar::GameOverCall);
}

// Picks the damage per ram from the active scene's name, which must match an entry of oneRamScenes
// exactly, and arms the car last. Until then oneTime is false and Rammed ignores every hit.
void CollisionCar::start() {
  SetShown(smokeEffect, false);
  const std::string& scene = SceneSystem::Of(engine()).activeName();
  bool oneRam = false;
  for (std::string_view s : oneRamScenes) oneRam = oneRam || scene == s;
  damage_ = oneRam ? oneRamDamage : wearDamage;
  SetShown(vehicleHealth, !oneRam);
  oneTime = true;
  player = engine().findWithTag("Player");
}

void CollisionCar::onCollisionEnter(const Collision& collision) {
  if (!started() || !collision.object) return;
  Rammed(*collision.object);
}

// Wears health down and, on the ram that brings it to 0 or below, runs the wreck sequence once:
// smoke, HUD and driver off, crash shot, and the delayed outcome.
void CollisionCar::Rammed(SceneObject& vehicle) {
  if (!started() || !oneTime || !vehicle.compareTag("Vehicle") || MissionCleared()) return;
  health -= damage_;
  if (SceneObject* bar = vehicleHealthBar.get())
    if (auto* image = bar->getComponent<Image>()) image->setFillAmount(health / 100.0f);
  if (health > 0.0f) return;
  // Later rams stop at the guard above, so the outcome calls are queued once and one crash shot is
  // spawned; wrecked() also reads this flag.
  oneTime = false;
  SetShown(smokeEffect, true);
  invoke("LevelCompleteCall", clearDelay);
  SetCanvasShown(canvas1, false);
  SetCanvasShown(canvas2, false);
  if (auto* driver = object().getComponentInParent<TrafficDriver>()) driver->setEnabled(false);
  SetShown(mainCamera, false);
  // The loss comes at 5 seconds, ahead of the clear queued for 6, so this car's own
  // LevelCompleteCall has not yet run when GameOverCall checks for a cleared mission.
  if (SceneSystem::Of(engine()).activeName() == followScene) invoke("GameOverCall", followLossDelay);
  const SceneObject* p = player.get();
  // Without a player the shot is placed by the car itself. The offset is added along world axes,
  // whichever way the car faces.
  const glm::vec3 beside = (p ? p->position() : object().position()) + crashCameraOffset;
  engine().instantiate(animatedCamera, beside, object().rotation());
}

void CollisionCar::LevelCompleteCall() { GameManager::LevelCleared = true; }

void CollisionCar::GameOverCall() {
  if (!MissionCleared()) GameManager::GameOver = true;
}

}  // namespace cm
