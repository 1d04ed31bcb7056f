// The area covers the screen as it is when the scene starts.
#include "presentation/CameraMovement.h"

#include "platform/core/engine.h"

namespace cm {

void CameraMovement::Describe(TypeBuilder<CameraMovement>& t) {
  t.field("touchScreen", &CameraMovement::touchScreen);
}

void CameraMovement::start() {
  const glm::ivec2 screen = engine().screenSize;
  touchScreen.AreaTouch = {0.0f, 0.0f, static_cast<float>(screen.x), static_cast<float>(screen.y)};
  touchScreen.touchId = TouchScreenVal::noFinger;
}

}  // namespace cm
