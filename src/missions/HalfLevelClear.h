// The half-way point: the player's car arriving here places the second phone call a moment later and opens
// the next part of the mission.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class HalfLevelClear : public Component {
 public:
  static void Describe(TypeBuilder<HalfLevelClear>& t);

  Ref<SceneObject> nextObject;         // the next part of the mission
  Ref<SceneObject> phoneCall;          // carries the CallingPhone that rings
  Ref<SceneObject> updateMissionText;  // the HUD objective label
  Ref<SceneObject> pauseMissionText;   // the pause panel's objective label
  Ref<SceneObject> enemy1;             // scenes set these; nothing reads them
  Ref<SceneObject> enemy2;
  std::string enterText;               // the next objective

  static constexpr float callDelay = 3.0f;  // seconds after the car arrives

  void onTriggerEnter(Collider& other) override;
  void Enter(SceneObject& other);
  void PhoneCall();
  void EnemyMap();

 private:
  bool oneTime = true;
};

}  // namespace cm
