// A control for things done while a finger is down: its calls run when the finger goes down on it and
// when that finger lifts, as a held trigger or aim button needs. Hidden under the finger it stays held
// until the finger lifts, so what it started outlasts the control being swapped for another.
#pragma once

#include <vector>

#include "platform/core/component_registry.h"
#include "platform/input/on_screen_controls.h"
#include "platform/ui/ui_widgets.h"

namespace cm {

class HoldButton : public OnScreenControl {
 public:
  static void Describe(TypeBuilder<HoldButton>& t);

  std::vector<PersistentListener> onPress;
  std::vector<PersistentListener> onRelease;

  void pointerDown(glm::vec2 at) override;
  void pointerUp() override;
  [[nodiscard]] bool pressed() const { return pressed_; }

 private:
  bool pressed_ = false;
};

}  // namespace cm
