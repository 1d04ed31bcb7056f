// Whether the player drives is the vehicle kit's flag on the vehicle the seated player is parented to.
#include "missions/CalculateDistance.h"

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/kits/vehicles/drive_state.h"

namespace cm {

namespace {
bool PlayerDriving(const Engine& engine) {
  SceneObject* player = engine.findWithTag("Player");
  DriveState* state = player ? player->getComponentInParent<DriveState>() : nullptr;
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
