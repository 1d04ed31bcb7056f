// The fault report of the hook guard.
#include "platform/core/hook_guard.h"

#include <string>

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace cm {

void ReportHookFault(const Component& component, std::string_view hook, std::string_view detail,
                     std::string_view what) noexcept {
  try {
    std::string line = "Error in " + component.typeName() + " of " + component.object().path() + " during ";
    line.append(hook);
    if (!detail.empty()) line.append(" ").append(detail);
    line.append(": ").append(what);
    Log::Write(line);
  } catch (...) {
    // Out of memory while reporting: the fault itself is already contained.
  }
}

}  // namespace cm
