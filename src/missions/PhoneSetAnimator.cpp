// The panel's animator runs "StartCall"; its own audio source is the ring.
#include "missions/PhoneSetAnimator.h"

#include "missions/CallingPhone.h"
#include "missions/EncounterSteps.h"
#include "platform/core/engine.h"
#include "platform/media/animator.h"
#include "platform/media/audio.h"

namespace cm {

namespace {
constexpr float panelRemoval = 2.0f;  // seconds after the call ends, so the panel can close first
}

void PhoneSetAnimator::Describe(TypeBuilder<PhoneSetAnimator>& t) {
  t.field("callAgainOption", &PhoneSetAnimator::callAgainOption)
      .operation("RingingCall", &PhoneSetAnimator::RingingCall)
      .operation("StopRinging", &PhoneSetAnimator::StopRinging)
      .operation("DeclineCall", &PhoneSetAnimator::DeclineCall)
      .operation("CompleteCall", &PhoneSetAnimator::CompleteCall);
}

void PhoneSetAnimator::start() {
  if (Animator* a = object().getComponent<Animator>()) anim = Ref<Animator>(a);
}

void PhoneSetAnimator::setStartCall(bool value) {
  // Buttons may reach the panel before its first frame.
  Animator* a = anim.get();
  if (!a) a = object().getComponent<Animator>();
  if (a) a->setBool("StartCall", value);
}

void PhoneSetAnimator::ring(bool on) { encounter::SetRinging(Ref<SceneObject>(&object()), on); }

void PhoneSetAnimator::RingingCall() { ring(true); }

void PhoneSetAnimator::StopRinging() { ring(false); }

void PhoneSetAnimator::DeclineCall() {
  setStartCall(false);
  if (SceneObject* caller = callAgainOption.get())
    if (CallingPhone* phone = caller->getComponent<CallingPhone>()) phone->StartCallingAgain();
  ring(false);
}

void PhoneSetAnimator::CompleteCall() {
  setStartCall(false);
  engine().destroy(object(), panelRemoval);
}

}  // namespace cm
