// The walk-in shop of the early missions: the player stepping in opens the weapon store.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class WeaponShop : public Component {
 public:
  static void Describe(TypeBuilder<WeaponShop>& t);

  void start() override;
  void onTriggerStay(Collider& other) override;
  // One physics step with that object inside the volume.
  void Stay(SceneObject& other);

 private:
  bool oneTime = false;  // set when the scene starts: the zone fires once per scene load
};

}  // namespace cm
