// One checkpoint of a chain: the player's car passing through it moves the chain on, or ends it.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class CheckPointsCleared : public Component {
 public:
  static void Describe(TypeBuilder<CheckPointsCleared>& t);

  bool oneTime = false;                     // armed; the designer arms the first, the chain the rest
  Ref<SceneObject> levelClearedCheckPoint;  // shown when the checkpoint named "EndPoint" is reached

  void onTriggerEnter(Collider& other) override;
  // That object entered the checkpoint's volume.
  void Enter(SceneObject& other);
  // The first active object of that tag entered; how scenarios stand in for the physics layer.
  void EnterTagged(const std::string& tag);
};

}  // namespace cm
