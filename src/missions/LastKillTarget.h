// On the player: takes the player's camera and HUD away for a cut-scene shot and gives them back after.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/ref.h"

namespace cm {

class SceneObject;

class LastKillTarget : public Component {
 public:
  static void Describe(TypeBuilder<LastKillTarget>& t);

  Ref<SceneObject> mainCamera;  // the player camera object
  Ref<SceneObject> canvas1;     // the two HUD canvases (canvas groups)
  Ref<SceneObject> canvas2;

  void DeactivateMainCamera();
  void ActivateMainCamera();
};

}  // namespace cm
