// Steady turning, started out of step.
#include "devtools/Rotate.h"

#include "platform/core/engine.h"
#include "platform/core/rotation_math.h"

namespace cm {

void Rotate::Describe(TypeBuilder<Rotate>& t) { t.field("speed", &Rotate::speed); }

void Rotate::turn(glm::vec3 degrees) {
  object().setLocalRotation(object().localRotation() * FromEuler(degrees));
}

// A random head start, so a row of pick-ups sharing one speed does not turn in lockstep.
void Rotate::start() { turn(speed * engine().random().value()); }

void Rotate::update() { turn(speed * engine().time().deltaTime); }

}  // namespace cm
