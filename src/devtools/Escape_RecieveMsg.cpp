// The back key on a closable panel.
#include "devtools/Escape_RecieveMsg.h"

#include "flow/GameManager.h"
#include "flow/Menu.h"
#include "platform/core/engine.h"

namespace cm {

// Lowers the open flag of the Menu on the same object, either through a named operation or when
// the per-frame poll sees the back key go down.
void Escape_RecieveMsg::Describe(TypeBuilder<Escape_RecieveMsg>& t) {
  t.operation("EscapeIsClicked", &Escape_RecieveMsg::EscapeIsClicked);
}

void Escape_RecieveMsg::EscapeIsClicked() {
  if (Menu* menu = object().getComponent<Menu>()) menu->setIsOpen(false);
}

void Escape_RecieveMsg::update() {
  if (!engine().input().keyDown(GameManager::BackKey)) return;
  Menu* menu = object().getComponent<Menu>();
  // A missing or already closed menu is left alone.
  if (menu && menu->isOpen()) menu->setIsOpen(false);
}

}  // namespace cm
