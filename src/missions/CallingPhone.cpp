// A call ends by itself after its designed length; the second call moves the route on when it ends.
#include "missions/CallingPhone.h"

#include <fmt/format.h>

#include "missions/EncounterSteps.h"
#include "missions/PhoneSetAnimator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace cm {

namespace {
// Runs two phone calls as chains of operations, where answering a call schedules its own end.
// PhoneCalls1 leads to DeclinePhone after AudioClipTiming seconds; CallingPhone2 rings, PhoneCall2
// answers, and DeclinePhone2 follows after AudioClipTiming2 and shows the next marker. The delayed
// steps are named by string, so those names must stay in step with the operations listed in
// Describe.
constexpr float ringAgainDelay = 10.0f;     // after a declined call
constexpr float firstRingHookDelay = 2.0f;  // after the scene starts
constexpr float secondPhoneRemoval = 2.0f;  // after the second call ends
}  // namespace

void CallingPhone::Describe(TypeBuilder<CallingPhone>& t) {
  t.field("phoneCalls", &CallingPhone::phoneCalls)
      .field("AudioClipTiming", &CallingPhone::AudioClipTiming)
      .field("AudioClipTiming2", &CallingPhone::AudioClipTiming2)
      .field("mobilePhone", &CallingPhone::mobilePhone)
      .field("player", &CallingPhone::player)
      .field("phoneCall2", &CallingPhone::phoneCall2)
      .field("previousEnemyPoint", &CallingPhone::previousEnemyPoint)
      .field("nextEnemyPoint", &CallingPhone::nextEnemyPoint)
      .field("phoneCall", &CallingPhone::phoneCall)
      .operation("PhoneCalls1", &CallingPhone::PhoneCalls1)
      .operation("DeclinePhone", &CallingPhone::DeclinePhone)
      .operation("CallingPhone2", &CallingPhone::CallingPhone2)
      .operation("PhoneCall2", &CallingPhone::PhoneCall2)
      .operation("DeclinePhone2", &CallingPhone::DeclinePhone2)
      .operation("StartCallingAgain", &CallingPhone::StartCallingAgain)
      .operation("StartCalling", &CallingPhone::StartCalling);
}

void CallingPhone::start() { invoke("StartCalling", firstRingHookDelay); }

// The index counts from zero but the log counts from one: playCall(1) with a single clip reports
// call 2. A missing clip doesn't stop the call.
void CallingPhone::playCall(std::size_t index) {
  if (index < phoneCalls.size())
    encounter::PlayOnce(*this, phoneCalls[index]);
  else
    Log::Write(fmt::format("CallingPhone on {}: no voice clip for call {}", object().path(), index + 1));
}

void CallingPhone::PhoneCalls1() {
  SetShown(mobilePhone, true);
  playCall(0);
  encounter::SetBool(player, "Call", true);
  // The length comes from this field and not from the clip, so the call ends on time even when no
  // voice was found.
  invoke("DeclinePhone", static_cast<float>(AudioClipTiming));
}

void CallingPhone::DeclinePhone() {
  SetShown(mobilePhone, false);
  encounter::SetBool(player, "Call", false);
  // The panel is looked up when the call ends; without it the phone is still put away, but
  // CompleteCall() is skipped.
  if (SceneObject* panel = engine().findWithTag("Phone"))
    if (PhoneSetAnimator* phone = panel->getComponent<PhoneSetAnimator>()) phone->CompleteCall();
}

void CallingPhone::CallingPhone2() {
  SetShown(phoneCall2, true);
  encounter::SetRinging(phoneCall2, true);
  encounter::SetBool(phoneCall2, "StartCall", true);
}

void CallingPhone::PhoneCall2() {
  SetShown(mobilePhone, true);
  encounter::SetRinging(phoneCall2, false);
  playCall(1);
  SetShown(previousEnemyPoint, false);
  invoke("DeclinePhone2", static_cast<float>(AudioClipTiming2));
}

void CallingPhone::DeclinePhone2() {
  Log::Write("PhoneCalling");
  SetShown(mobilePhone, false);
  encounter::SetBool(player, "Call", false);
  encounter::SetBool(phoneCall2, "StartCall", false);
  SetShown(nextEnemyPoint, true);
  // The animator's "StartCall" is cleared first, and the phone object then stays for two more
  // seconds.
  if (SceneObject* phone = phoneCall2.get()) engine().destroy(*phone, secondPhoneRemoval);
}

void CallingPhone::StartCallingAgain() { invoke("StartCalling", ringAgainDelay); }

}  // namespace cm
