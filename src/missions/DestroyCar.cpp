// A car blows up once, by a shot or a ram. A wreck, or any car once the mission is cleared, is only
// scenery: ramming it loses nothing.
#include "missions/DestroyCar.h"

#include <glm/geometric.hpp>

#include "combat/PlayerHealthbar.h"
#include "flow/GameManager.h"
#include "missions/Level15Manager.h"
#include "missions/MissionObjects.h"
#include "platform/core/engine.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/vehicle_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace cm {

void DestroyCar::Describe(TypeBuilder<DestroyCar>& t) {
  t.field("Explosion", &DestroyCar::Explosion)
      .field("fire", &DestroyCar::fire)
      .field("healthBar", &DestroyCar::healthBar)
      .field("arrow", &DestroyCar::arrow)
      .field("pointOnMap", &DestroyCar::pointOnMap)
      .field("damage", &DestroyCar::damage)
      .field("level15Manager", &DestroyCar::level15Manager)
      .operation("DecreaseCarHealth", &DestroyCar::DecreaseCarHealth);
}

void DestroyCar::start() {
  player = engine().findWithTag("Player");
  oneTime = true;
}

void DestroyCar::spawn(const TemplateRef& effect, const SceneObject& at) {
  engine().instantiate(effect, at.position(), at.rotation());
}

// Takes one hit. Health starts at 0, so a damage of 25 gives -25 and the car blows up at once.
// After the first blast, or a ram, oneTime is false and further hits only lower the number.
void DestroyCar::DecreaseCarHealth() {
  health -= damage;
  if (health > 0 || !oneTime) return;
  oneTime = false;
  SceneObject* p = player.get();
  // Distance between the two object positions, height included. The comparison is strict: a player
  // at 9.9 units is caught, one at exactly 10 is not.
  const bool playerCaught = p && glm::distance(object().position(), p->position()) < blastRadius;
  spawn(Explosion, object());
  spawn(fire, object());
  SetShown(arrow, false);
  if (playerCaught)
    if (SceneObject* bar = healthBar.get())
      if (auto* playerHealth = bar->getComponent<PlayerHealthbar>()) {
        // The amount is set before the call because DecreasingHealth takes no argument.
        playerHealth->DecreaseHealth = blastDamage;
        playerHealth->DecreasingHealth();
      }
  // Only a car destroyed by shooting is tallied; Rammed never reaches the manager.
  if (SceneObject* manager = level15Manager.get())
    if (auto* tally = manager->getComponent<Level15Manager>()) tally->IncrementCounter();
  SetShown(pointOnMap, false);
}

void DestroyCar::onCollisionEnter(const Collision& collision) {
  if (!started() || !collision.object) return;
  Rammed(*collision.object);
}

// Loses the mission when a vehicle hits a live bomb car. It shares oneTime with DecreaseCarHealth,
// so whichever comes first, shot or ram, decides how this car ends.
void DestroyCar::Rammed(SceneObject& vehicle) {
  if (!vehicle.compareTag("Vehicle")) return;
  if (!oneTime || MissionCleared()) return;
  oneTime = false;
  spawn(Explosion, object());
  spawn(fire, object());
  // The player gets an explosion and fire of their own, placed while the player reference is known
  // to be present.
  if (SceneObject* p = player.get()) {
    spawn(Explosion, *p);
    spawn(fire, *p);
    // Out of the seat: the vehicle kit puts a player without a vehicle back on foot.
    p->setParent(nullptr);
  }
  // Both lookups climb from the object that hit, since the controller and the body may sit on a
  // parent of it.
  if (auto* controller = vehicle.getComponentInParent<VehicleController>()) controller->setEnabled(false);
  if (auto* body = vehicle.getComponentInParent<Rigidbody>()) body->FreezeAll();
  GameManager::GameOver = true;
  SetShown(arrow, false);
  SetShown(pointOnMap, false);
}

}  // namespace cm
