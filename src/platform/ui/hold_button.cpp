// Press and release calls for held controls.
#include "platform/ui/hold_button.h"

namespace cm {

void HoldButton::Describe(TypeBuilder<HoldButton>& t) {
  t.field("onPress", &HoldButton::onPress).field("onRelease", &HoldButton::onRelease);
}

void HoldButton::pointerDown(glm::vec2) {
  pressed_ = true;
  RunListeners(*this, onPress);
}

void HoldButton::pointerUp() {
  if (!pressed_) return;
  pressed_ = false;
  RunListeners(*this, onRelease);
}

}  // namespace cm
