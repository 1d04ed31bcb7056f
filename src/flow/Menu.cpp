// Panels follow their animator: the canvas group takes touches only in the "Open" state.
#include "flow/Menu.h"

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
  const bool open = animator && animator->currentStateName(0) == "Open";
  group->interactable = open;
  group->blocksRaycasts = open;
}

}  // namespace cm
