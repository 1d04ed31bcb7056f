// Panels follow their animator: the canvas group takes touches only in the "Open" state.
#include "flow/Menu.h"

#include <algorithm>
#include <string>

#include "platform/core/scene_object.h"

namespace cm {

void Menu::Describe(TypeBuilder<Menu>&) {}

void Menu::awake() {
  _animator = object().getComponent<Animator>();
  _canvasGroup = object().getComponent<CanvasGroup>();
}

bool Menu::isOpen() const {
  Animator* animator = _animator.get();
  return animator && animator->getBool("isOpen");
}

void Menu::setIsOpen(bool open) {
  if (Animator* animator = _animator.get()) animator->setBool("isOpen", open);
}

void Menu::update() {
  CanvasGroup* group = _canvasGroup.get();
  Animator* animator = _animator.get();
  if (!group) return;
  static const std::string noState;
  const std::string& state = animator ? animator->currentStateName(0) : noState;
  const bool open = state == "Open";
  group->interactable = open;
  group->blocksRaycasts = open;
  // The panel's clips fade it in and out; a closed panel is not seen.
  const float t = animator ? std::clamp(animator->normalizedTime(0), 0.0f, 1.0f) : 0.0f;
  group->alpha = open ? 1.0f : state == "Opening" ? t : state == "Closing" ? 1.0f - t : 0.0f;
}

}  // namespace cm
