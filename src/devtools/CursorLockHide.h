// Hides the pointer in a mission and keeps it locked to the window.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class CursorLockHide : public Component {
 public:
  static void Describe(TypeBuilder<CursorLockHide>&) {}
  CursorLockHide() { wantTicks(TickUpdate); }

  void start() override;
  // Every frame, since a front end lets the pointer go when the window loses focus.
  void update() override;
};

}  // namespace cm
