// Canvas-group alpha following an animator's state.
#include "platform/ui/state_visibility.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/media/animator.h"
#include "platform/ui/ui_canvas.h"

namespace cm {

void StateVisibility::Describe(TypeBuilder<StateVisibility>& t) {
  t.field("shownStates", &StateVisibility::shownStates).field("fadeSeconds", &StateVisibility::fadeSeconds);
}

bool StateVisibility::inShownState() const {
  const Animator* animator = object().getComponent<Animator>();
  if (!animator) return false;
  const std::string& state = animator->currentStateName(0);
  return std::find(shownStates.begin(), shownStates.end(), state) != shownStates.end();
}

void StateVisibility::apply(float alpha, bool shown) {
  if (CanvasGroup* group = object().getComponent<CanvasGroup>()) {
    group->alpha = alpha;
    group->interactable = shown;
    group->blocksRaycasts = shown;
  }
}

// A popup hidden at the start is not seen for a frame, nor does one shown at the start fade in.
void StateVisibility::start() {
  const bool shown = inShownState();
  apply(shown ? 1.0f : 0.0f, shown);
}

void StateVisibility::update() {
  const CanvasGroup* group = object().getComponent<CanvasGroup>();
  if (!group) return;
  const bool shown = inShownState();
  const float target = shown ? 1.0f : 0.0f;
  const float step = fadeSeconds > 0.0f ? engine().time().unscaledDeltaTime / fadeSeconds : 1.0f;
  const float alpha =
      group->alpha < target ? std::min(target, group->alpha + step) : std::max(target, group->alpha - step);
  apply(alpha, shown);
}

}  // namespace cm
