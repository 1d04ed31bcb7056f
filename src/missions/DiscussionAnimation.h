// A conversation with a contact: two voice lines under a conversation camera, the HUD out of reach, and
// the bag handed over at the end.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/media/audio.h"

namespace cm {

class DiscussionAnimation : public Component {
 public:
  static void Describe(TypeBuilder<DiscussionAnimation>& t);

  AudioClip playerTalking;
  AudioClip manTalking;
  float talkingTime = 0.0f;   // seconds of the player's line
  float talkingTime2 = 0.0f;  // seconds of the contact's line
  Ref<SceneObject> canvas1;   // HUD canvas group faded out and made untouchable
  Ref<SceneObject> canvas2;   // HUD canvas hidden
  Ref<SceneObject> mainCamera;
  Ref<SceneObject> animatedCamera;
  Ref<SceneObject> player;  // its animator's "Talking" is held during the conversation
  Ref<SceneObject> manBag;
  Ref<SceneObject> playerBag;
  Ref<SceneObject> previousPoint;
  Ref<SceneObject> nextPoint;
  Ref<SceneObject> lastPointActive;

  void onTriggerEnter(Collider& other) override;
  // An object arriving in the trigger volume.
  void Enter(SceneObject& other);
  void ManTalking();
  void RestoreThings();

 private:
  bool oneTime = true;
};

}  // namespace cm
