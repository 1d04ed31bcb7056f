// Cash lying in the street (gone after ten seconds) or the tycoon mission's big pick-up (tag
// "TycoonCash", stays until taken): the player touching it is paid and sees the notice.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class CashPickUp : public Component {
 public:
  static void Describe(TypeBuilder<CashPickUp>& t);

  void awake() override;
  void onCollisionEnter(const Collision& collision) override;
  void onTriggerEnter(Collider& other) override;

  // That object touching the pick-up.
  void Touch(SceneObject& other);
  // Scheduled at creation: street cash nobody took goes.
  void DestroyCash();

  [[nodiscard]] int amount() const { return randomCash; }

 private:
  int randomCash = 0;
  Ref<SceneObject> totalCash;
  bool taken_ = false;  // removal waits for the frame's end; one touch pays once
};

}  // namespace cm
