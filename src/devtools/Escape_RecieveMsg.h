// Closes the panel's menu with the back key, or from a close control.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

// Sits on a panel object that carries a Menu.
class Escape_RecieveMsg : public Component {
 public:
  static void Describe(TypeBuilder<Escape_RecieveMsg>& t);
  Escape_RecieveMsg() { wantTicks(TickUpdate); }

  void EscapeIsClicked();

  void update() override;
};

}  // namespace cm
