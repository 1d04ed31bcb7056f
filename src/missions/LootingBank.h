// The bank robbery: the player walks in, the screen fades while the bank is looted, and the escape's
// level-clear object appears with the bag.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/media/audio.h"

namespace cm {

class LootingBank : public Component {
 public:
  static void Describe(TypeBuilder<LootingBank>& t);

  Ref<SceneObject> blackImage;  // its animator's "Start" fades to black
  AudioClip lootingSound;
  Ref<SceneObject> previousPoint;
  Ref<SceneObject> nextPoint;
  Ref<SceneObject> nextLevelClear;  // where the escape ends
  Ref<SceneObject> bag;

  static constexpr float lootingTime = 5.0f;  // seconds in the dark

  void start() override;
  void onTriggerEnter(Collider& other) override;
  void Enter(SceneObject& other);
  void Restore();

 private:
  bool oneTime = false;
  Ref<SceneObject> player;
};

}  // namespace cm
