// The mission-objective panel: slides the objective in and out, with the button that brings it back.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class Animator;

class MissionObjective : public Component {
 public:
  static void Describe(TypeBuilder<MissionObjective>& t);

  Ref<SceneObject> infoButton;  // reopens the objective; hidden while the panel shows it

  void start() override;

  void StartMissionObjective();
  void EndMissionObjective();

 private:
  void show(bool open);

  Ref<Animator> anim;  // the panel's own; bool "StartMission"
};

}  // namespace cm
