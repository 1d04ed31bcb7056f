// A trigger that restarts the game from its first scene when the player walks into it.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class ResetScene : public Component {
 public:
  static void Describe(TypeBuilder<ResetScene>& t);

  void onTriggerEnter(Collider& other) override;
  // What an entering collider's object does to the trigger.
  void Enter(SceneObject& other);
};

}  // namespace cm
