// Fires once per scene load, on the first car tagged "OpponentCar".
#include "missions/EnemiesActive.h"

#include <algorithm>
#include <cstddef>

#include <fmt/format.h>

#include "combat/EnemyAI.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace cm {
namespace {

constexpr std::size_t ambushSize = 2;

}  // namespace

void EnemiesActive::Describe(TypeBuilder<EnemiesActive>& t) {
  t.field("enemies", &EnemiesActive::enemies).field("insPoints", &EnemiesActive::insPoints);
}

void EnemiesActive::onTriggerEnter(Collider& other) {
  // The car's body, where its driver and rigid body sit, may be above the collider that touched.
  Rigidbody* body = other.attachedRigidbody();
  Enter(body ? body->object() : other.object());
}

void EnemiesActive::Enter(SceneObject& other) {
  if (!oneTime || !other.compareTag("OpponentCar")) return;
  oneTime = false;
  if (auto* driver = other.getComponentInParent<TrafficDriver>()) driver->setEnabled(false);
  if (auto* body = other.getComponentInParent<Rigidbody>()) body->FreezeAll();
  const std::size_t count = std::min({ambushSize, enemies.size(), insPoints.size()});
  if (count < ambushSize)
    Log::Write(fmt::format("EnemiesActive {}: {} enemies and {} points, spawning {}", object().path(),
                           enemies.size(), insPoints.size(), count));
  for (std::size_t i = 0; i < count; ++i)
    if (SceneObject* point = insPoints[i].get())
      engine().instantiate(enemies[i], point->position(), point->rotation());
  EnemyAI::attackNow = true;
}

}  // namespace cm
