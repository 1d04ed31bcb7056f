// Whether the player drives is the vehicle kit's flag on the vehicle the player sits in.
#include "missions/CalculateDistance.h"

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/vehicle_user.h"

namespace cm {

namespace {
bool PlayerDriving(const Engine& engine) {
  SceneObject* player = engine.findWithTag("Player");
  VehicleUser* user = player ? player->getComponent<VehicleUser>() : nullptr;
  SceneObject* vehicle = user ? user->vehicle() : nullptr;
  DriveState* state = vehicle ? vehicle->getComponent<DriveState>() : nullptr;
  return state && state->playerDriving;
}
}  // namespace

void CalculateDistance::Describe(TypeBuilder<CalculateDistance>& t) {
  t.field("Target", &CalculateDistance::Target).field("Text", &CalculateDistance::Text);
}

void CalculateDistance::update() {
  SceneObject* target = Target.get();
  SceneObject* prompt = Text.get();
  if (!target || !prompt) return;
  dist = glm::distance(object().position(), target->position());
  const bool shown = dist < promptRange && PlayerDriving(engine());
  if (prompt->activeSelf() != shown) prompt->setActive(shown);
}

}  // namespace cm
