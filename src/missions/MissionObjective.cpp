// The panel's animator does the sliding; this only flips its bool and the info button.
#include "missions/MissionObjective.h"

#include "platform/core/scene_object.h"
#include "platform/media/animator.h"

namespace cm {

void MissionObjective::Describe(TypeBuilder<MissionObjective>& t) {
  t.field("infoButton", &MissionObjective::infoButton)
      .operation("StartMissionObjective", &MissionObjective::StartMissionObjective)
      .operation("EndMissionObjective", &MissionObjective::EndMissionObjective);
}

void MissionObjective::start() { anim = object().getComponent<Animator>(); }

void MissionObjective::StartMissionObjective() { show(true); }

void MissionObjective::EndMissionObjective() { show(false); }

void MissionObjective::show(bool open) {
  // A button wired to fire before the scene's first update still finds the animator.
  if (!anim) anim = object().getComponent<Animator>();
  if (Animator* a = anim.get()) a->setBool("StartMission", open);
  if (SceneObject* button = infoButton.get()) button->setActive(!open);
}

}  // namespace cm
