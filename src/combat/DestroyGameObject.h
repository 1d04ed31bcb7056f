// The despawner on pedestrians and traffic cars: far from the player and out of every camera's sight,
// the object goes and the traffic manager's count drops, so the spawner can bring another nearer.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/ref.h"

namespace cm {

class MeshRenderer;

class DestroyGameObject : public Component {
 public:
  static void Describe(TypeBuilder<DestroyGameObject>& t);
  DestroyGameObject();

  float clearDistance = 150.0f;  // units from the player beyond which it may go
  Ref<SceneObject> myRoot;       // what is removed; unset, the root of this component's object
  Ref<MeshRenderer> myBody;      // seen by a camera, it stays; unset, nothing of it is seen
  bool human = false;            // counts as a pedestrian
  bool vehicle = false;          // counts as a traffic car

  void update() override;
};

}  // namespace cm
