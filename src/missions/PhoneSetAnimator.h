// The ringing phone panel: rings, is answered or declined, and goes away when the call is over.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class Animator;

class PhoneSetAnimator : public Component {
 public:
  static void Describe(TypeBuilder<PhoneSetAnimator>& t);

  Ref<SceneObject> callAgainOption;  // the caller (its CallingPhone) told about a declined call

  void start() override;

  void RingingCall();
  void StopRinging();
  void DeclineCall();
  // The answered call ended: the panel closes and is removed.
  void CompleteCall();

 private:
  void setStartCall(bool value);
  void ring(bool on);

  Ref<Animator> anim;
};

}  // namespace cm
