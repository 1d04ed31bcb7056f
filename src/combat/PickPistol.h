// A pistol lying in a mission: the player walking into it gets the pistol, or two magazines if owned.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class PickPistol : public Component {
 public:
  static void Describe(TypeBuilder<PickPistol>& t);
  PickPistol() { wantTicks(TickUpdate); }

  Ref<SceneObject> text;  // the notice, found by its tag when the scene starts

  void start() override;
  void update() override;
  void onCollisionEnter(const Collision& collision) override;

  // The player touched the pick-up.
  void PickedUp();

 private:
  bool taken = false;
};

}  // namespace cm
