// Steady turning, started out of step.
#include "devtools/Rotate.h"

#include <string>

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/core/rotation_math.h"
#include "platform/core/stable_hash.h"

namespace cm {

void Rotate::Describe(TypeBuilder<Rotate>& t) { t.field("speed", &Rotate::speed); }

void Rotate::turn(glm::vec3 degrees) {
  object().setLocalRotation(object().localRotation() * FromEuler(degrees));
}

// A random head start, so a row of pick-ups sharing one speed does not turn in lockstep. It is drawn
// from the object's path and place rather than the engine's seeded stream, so that decoration in the
// shared city does not shift what the traffic and the missions draw.
void Rotate::start() {
  const glm::vec3 at = object().position();
  Random random(StableHashOf(fmt::format("{}@{:.3f},{:.3f},{:.3f}", object().path(), at.x, at.y, at.z)));
  turn(speed * random.value());
}

void Rotate::update() { turn(speed * engine().time().deltaTime); }

}  // namespace cm
