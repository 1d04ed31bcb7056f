// The route markers on the player, and the switches that start the car and police chases.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class UpdateMapPoints : public Component {
 public:
  static void Describe(TypeBuilder<UpdateMapPoints>& t);

  Ref<SceneObject> previousPoint;     // hidden when the route moves on
  Ref<SceneObject> nextPoint;         // shown when the route moves on
  Ref<SceneObject> pointActive;       // shown when the route moves on
  Ref<SceneObject> level6PoliceCars;  // "Level6": hidden until the walking target calls them

  void start() override;

  void UpdatePointsOnMap();
  // The car chase: the car tagged "OpponentCar" drives off and can be rammed.
  void Level5ActiveCar();
  void Level6ActivePoliceCars();
};

}  // namespace cm
