// Only the horizontal part of the facing counts, so a character tilted by a turn never sinks or climbs.
#include "platform/media/root_motion.h"

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/media/animator.h"

namespace cm {

// Moves an object forward each update at the speed listed for its animator's current state. update
// asks currentSpeed, which matches the state name of layer 0 against paces, and then shifts the
// object along its flattened facing.
void StatePace::DescribeRecord(FieldList<StatePace>& f) {
  f.field("state", &StatePace::state).field("speed", &StatePace::speed);
}

void RootMotion::Describe(TypeBuilder<RootMotion>& t) { t.field("paces", &RootMotion::paces); }

Animator* RootMotion::animator() const { return object().getComponent<Animator>(); }

float RootMotion::currentSpeed() const {
  const Animator* a = animator();
  if (!a || !a->isActiveAndEnabled() || a->layerCount() == 0) return 0.0f;
  const std::string& state = a->currentStateName(0);
  // The first entry for a state wins, so later duplicates have no effect; a negative speed counts
  // as 0.
  for (const StatePace& pace : paces)
    if (pace.state == state) return pace.speed > 0.0f ? pace.speed : 0.0f;
  return 0.0f;
}

void RootMotion::update() {
  const float speed = currentSpeed();
  if (speed <= 0.0f) return;
  glm::vec3 facing = object().forward();
  facing.y = 0.0f;
  const float length = glm::length(facing);
  // A facing that is nearly straight up or down has no usable horizontal direction, and dividing
  // by its length would blow up.
  if (length < 1e-4f) return;
  // Dividing by the flattened length keeps full speed under tilt: pitched 60 degrees the length is
  // 0.5, yet speed 2 over 0.02 seconds still moves 0.04 units.
  object().setPosition(object().position() + facing / length * (speed * engine().time().deltaTime));
}

}  // namespace cm
