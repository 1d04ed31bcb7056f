// The character controller's moves: ray probes against solid colliders, skipping its own.
#include "platform/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/physics/physics_system.h"

namespace cm {
namespace {

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void CharacterController::Describe(TypeBuilder<CharacterController>& t) {
  t.field("radius", &CharacterController::radius)
      .field("height", &CharacterController::height)
      .field("stepOffset", &CharacterController::stepOffset);
}

float CharacterController::clearAhead(glm::vec3 from, glm::vec3 direction, float reach) const {
  const PhysicsSystem& physics = PhysicsSystem::Of(engine());
  auto ours = [&](const RaycastHit& hit) {
    return hit.object == &object() || hit.object->isChildOf(object());
  };
  // The closest hit needs no list; only a character with colliders of its own may have to look past them.
  const auto closest = physics.raycast(from, direction, reach, defaultRaycastMask, TriggerQuery::Ignore);
  if (!closest || !closest->object) return reach;
  if (!ours(*closest)) return closest->distance;
  for (const RaycastHit& hit :
       physics.raycastAll(from, direction, reach, defaultRaycastMask, TriggerQuery::Ignore))
    if (hit.object && !ours(hit)) return hit.distance;
  return reach;
}

glm::vec3 CharacterController::Move(glm::vec3 motion) {
  if (!Finite(motion)) return glm::vec3(0.0f);
  const glm::vec3 start = object().position();
  glm::vec3 position = start;
  const float skin = std::max(0.0f, radius);

  const glm::vec3 planar(motion.x, 0.0f, motion.z);
  const float distance = glm::length(planar);
  if (distance > 0.0f) {
    const glm::vec3 direction = planar / distance;
    const glm::vec3 waist = position + glm::vec3(0.0f, std::max(stepOffset, height * 0.5f), 0.0f);
    const float free = clearAhead(waist, direction, distance + skin) - skin;
    position += direction * std::clamp(free, 0.0f, distance);
  }

  // Upward motion is taken as it is; downward motion probes from a step above the feet, so a kerb
  // lifts the character instead of stopping it.
  grounded_ = false;
  if (motion.y > 0.0f) {
    position.y += motion.y;
  } else {
    const float lift = std::max(0.0f, stepOffset);
    const float reach = lift - motion.y;
    const glm::vec3 probe = position + glm::vec3(0.0f, lift, 0.0f);
    const float drop = clearAhead(probe, glm::vec3(0.0f, -1.0f, 0.0f), reach);
    grounded_ = drop < reach;
    position.y = probe.y - drop;
  }
  object().setPosition(position);
  return position - start;
}

}  // namespace cm
