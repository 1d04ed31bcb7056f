// The despawn rule, checked every frame.
#include "combat/DestroyGameObject.h"

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/media/mesh_renderer.h"

namespace cm {

// Each frame, removes the whole object tree once it is farther than clearDistance from the traffic
// manager's player and its body is out of every camera's sight, then lowers the manager's counts.
// Without a manager or a player nothing is removed.
void DestroyGameObject::Describe(TypeBuilder<DestroyGameObject>& t) {
  t.field("clearDistance", &DestroyGameObject::clearDistance)
      .field("myRoot", &DestroyGameObject::myRoot)
      .field("myBody", &DestroyGameObject::myBody)
      .field("human", &DestroyGameObject::human)
      .field("vehicle", &DestroyGameObject::vehicle);
}

DestroyGameObject::DestroyGameObject() { wantTicks(TickUpdate); }

void DestroyGameObject::update() {
  TrafficManager* manager = TrafficManager::manager.get();
  if (!manager) return;
  const SceneObject* player = manager->player.get();
  if (!player) return;
  if (glm::distance(object().position(), player->position()) <= clearDistance) return;
  // With no body set, distance alone decides.
  if (const MeshRenderer* body = myBody.get(); body && body->seenByAnyCamera()) return;
  SceneObject* root = myRoot.get();
  if (!root) root = &object().root();
  // Counted once, however many frames or despawners see it before it is gone.
  if (root->pendingRemoval()) return;
  engine().destroy(*root);
  Log::Write("destory");
  // The pendingRemoval test above must come before these, or a second despawner under the same
  // root would lower the counts again.
  if (human) --manager->currentHumans;
  if (vehicle) --manager->currentVehicles;
}

}  // namespace cm
