// The end of a chase route: the pursued car getting there ends the mission.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class LevelFailChase : public Component {
 public:
  static void Describe(TypeBuilder<LevelFailChase>& t);

  void onTriggerEnter(Collider& other) override;
  // That object entered the volume.
  void Enter(SceneObject& other);
  // The first active object of that tag entered; how scenarios and tools stand in for the physics layer.
  void EnterTagged(const std::string& tag);
};

}  // namespace cm
