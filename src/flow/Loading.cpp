// Icon ad position: horizontal, vertical and the two offsets joined with "_".
#include "flow/Loading.h"

#include <string>

#include "publisher/ClientIde.h"
#include "publisher/ClientIdeSystem.h"

namespace cm {

void Loading::start() {
  const std::string parameter =
      std::string("right") + "_" + "top" + "_" + std::to_string(50) + "_" + std::to_string(20);
  ClientIdeSystem::Control(ClientIde::iconNative, parameter);
}

}  // namespace cm
