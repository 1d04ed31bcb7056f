// A plain record: the character reads these fields; the component itself does nothing.
#include "missions/TriggerAction.h"

namespace cm {

void TriggerAction::Describe(TypeBuilder<TriggerAction>& t) {
  t.field("autoAction", &TriggerAction::autoAction)
      .field("message", &TriggerAction::message)
      .field("target", &TriggerAction::target);
}

}  // namespace cm
