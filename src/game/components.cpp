// One place that knows every subsystem's registration function.
#include "game/components.h"

namespace cm {

void RegisterGameComponents(ComponentRegistry& /*registry*/) {}

}  // namespace cm
