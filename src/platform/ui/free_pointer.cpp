// Which panels want the pointer now.
#include "platform/ui/free_pointer.h"

#include "platform/core/engine.h"
#include "platform/ui/ui_canvas.h"

namespace cm {
namespace {
// A fading panel lets the pointer go as it starts to show and takes it back once it has all but gone.
constexpr float shownAlpha = 0.05f;
}  // namespace

bool FreePointer::shown() const {
  return isActiveAndEnabled() && CanvasGroup::EffectiveAlpha(object()) > shownAlpha;
}

bool PointerWantedFree(Engine& engine) {
  return engine.findObjectOfType<FreePointer>([](const FreePointer& p) { return p.shown(); }) != nullptr;
}

}  // namespace cm
