// The level-clear trigger: the player arriving on foot, or a vehicle parked long enough, clears the level.
#pragma once

#include <string>

#include "platform/media/audio.h"
#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class LevelClear : public Component {
 public:
  static void Describe(TypeBuilder<LevelClear>& t);

  Ref<SceneObject> parkingImage;  // its image shows the parking progress
  Ref<SceneObject> boss;          // "Level9": its animator's "Stand" is set while the player is inside
  AudioClip girlFriendSound;      // "Level10": played when a parked vehicle clears the level

  void onTriggerStay(Collider& other) override;
  // One physics step with that object inside the volume.
  void Stay(SceneObject& other);
  // One physics step with the first active object of that tag inside; how scenarios stand in for the
  // physics layer.
  void StayTagged(const std::string& tag);

 private:
  float parkingCount = 0.0f;
  bool oneTime = true;
};

}  // namespace cm
