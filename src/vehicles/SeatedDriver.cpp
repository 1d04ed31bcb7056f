// Seat holding and ragdoll eviction shared by cars and bikes.
#include "vehicles/SeatedDriver.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"

namespace cm {

// Pins a driver to the seat while `driving` holds, or swaps an evicted one for a ragdoll.
// `driving` is never cleared here, and a driver not tagged "Player" is held only if it was already
// set.
bool HoldDriverInSeat(SceneObject& vehicle, SceneObject& seated, bool& driving, SceneObject* seat) {
  if (seated.compareTag("Player")) {
    driving = true;
    vehicle.setTag("Vehicle");
  }
  if (!driving) return false;
  if (seat) {
    seated.setPosition(seat->position());
    seated.setRotation(seat->rotation());
  }
  return true;
}

void ThrowOutAsRagdoll(Engine& engine, SceneObject& seated, const TemplateRef& ragdoll) {
  // The pose is read before the driver is detached and destroyed.
  engine.instantiate(ragdoll, seated.position(), seated.rotation());
  seated.setParent(nullptr, true);
  engine.destroy(seated);
}

}  // namespace cm
