// A waypoint trigger of a walker tagged "Human2": halts it for two seconds, then sends it on to its
// next waypoint.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class UpdatingPoints : public Component {
 public:
  static void Describe(TypeBuilder<UpdatingPoints>& t);

  void onTriggerEnter(Collider& other) override;

  // That object entering the volume.
  void Enter(SceneObject& other);
  // Run by its own schedule: the remembered walker walks on.
  void StartWalkingAgain();

 private:
  Ref<SceneObject> objectSend;  // the last walker that entered
};

}  // namespace cm
