// Shows the next checkpoint together with the half-way trigger, once per arming.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class MissionPoints : public Component {
 public:
  static void Describe(TypeBuilder<MissionPoints>& t);

  Ref<SceneObject> checkPoint;      // hidden until ActiveHalfLevelClear
  Ref<SceneObject> halfLevelClear;  // the half-way trigger
  bool activePoints = false;        // armed; set when the scene starts

  void start() override;
  void ActiveHalfLevelClear();
  void ActivatePoints();
};

}  // namespace cm
