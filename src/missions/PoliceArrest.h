// The arrest: a police car's trigger stops the player's car and its own, hides the HUD and plays the arrest
// shot; the mission is lost once the shot hands the camera back.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"
#include "platform/media/audio.h"

namespace cm {

class PoliceArrest : public Component {
 public:
  static void Describe(TypeBuilder<PoliceArrest>& t);

  AudioClip arrestSound;
  TemplateRef animatedCamera;  // the arrest shot, spawned above and behind the police car

  void start() override;
  void onTriggerEnter(Collider& other) override;
  void Enter(SceneObject& other);

 private:
  void watchShot();
  void lose();

  Ref<SceneObject> mainCamera;
  Ref<SceneObject> canvas;
  Ref<SceneObject> shot;
  double shotStarted = 0.0;
  bool oneTime = false;
};

}  // namespace cm
