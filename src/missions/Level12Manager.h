// The tycoon mission's markers: collecting the cash moves the route on and shows the way out.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class Level12Manager : public Component {
 public:
  static void Describe(TypeBuilder<Level12Manager>& t);

  Ref<SceneObject> previousPoint;
  Ref<SceneObject> nextPoint;
  Ref<SceneObject> levelClearPoint;

  // The cash tagged "TycoonCash" was picked up.
  void level12UpdatePoint();
};

}  // namespace cm
