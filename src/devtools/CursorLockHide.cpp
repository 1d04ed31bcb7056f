// Pointer hiding and locking.
#include "devtools/CursorLockHide.h"

#include "platform/core/engine.h"

namespace cm {

void CursorLockHide::start() { engine().input().cursorVisible = false; }

void CursorLockHide::update() { engine().input().cursorLocked = true; }

}  // namespace cm
