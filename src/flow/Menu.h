// The panel type of every screen: opened and closed by its animator, touchable only while "Open".
#pragma once

#include "platform/media/animator.h"
#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/ui/ui.h"

namespace cm {

class Menu : public Component {
 public:
  Menu() { wantTicks(TickUpdate); }
  static void Describe(TypeBuilder<Menu>& t);

  [[nodiscard]] bool isOpen() const;
  void setIsOpen(bool open);

  void awake() override;
  void update() override;

 private:
  Ref<Animator> _animator;
  Ref<CanvasGroup> _canvasGroup;
};

}  // namespace cm
