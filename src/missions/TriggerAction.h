// An action trigger's settings, read by the character when the player touches the trigger.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class TriggerAction : public Component {
 public:
  static void Describe(TypeBuilder<TriggerAction>& t);

  bool autoAction = false;  // runs on touch, without the player asking
  std::string message;      // the message the character sends for the action
  Ref<SceneObject> target;  // where the action takes the character
};

}  // namespace cm
