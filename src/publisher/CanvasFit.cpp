// Landscape and portrait reference resolutions of the publisher screens.
#include "publisher/CanvasFit.h"

#include "platform/ui/ui.h"

namespace cm {

void FitCanvasToScreen(CanvasScaler& scaler, glm::ivec2 screen) {
  if (screen.x > screen.y) {
    scaler.matchWidthOrHeight = 1.0f;
    scaler.referenceResolution = {1024.0f, 576.0f};
  } else {
    scaler.matchWidthOrHeight = 0.0f;
    scaler.referenceResolution = {576.0f, 1024.0f};
  }
}

}  // namespace cm
