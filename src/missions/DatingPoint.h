// The date: the arriving car is held while the screen fades to black, the girlfriend joins, and the
// route moves on to the next marker.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/media/audio.h"

namespace cm {

class DatingPoint : public Component {
 public:
  static void Describe(TypeBuilder<DatingPoint>& t);

  Ref<SceneObject> blackImage;  // the full-screen fade; its animator's "Start" fades to black
  AudioClip playerTalk;
  int imageTime = 0;  // seconds the car is held and the screen stays dark
  Ref<SceneObject> girlFriend;
  Ref<SceneObject> previousPoint;
  Ref<SceneObject> nextPoint;
  Ref<SceneObject> previousPointMap;
  Ref<SceneObject> nextPointMap;
  Ref<SceneObject> canvas1;  // HUD canvas group restored at the end
  Ref<SceneObject> canvas2;  // scenes set it; nothing reads it

  void start() override;
  void onTriggerEnter(Collider& other) override;
  void Enter(SceneObject& other);
  void Restore();

 private:
  bool oneTime = false;
  Ref<SceneObject> vehicle;
  Ref<SceneObject> player;
};

}  // namespace cm
