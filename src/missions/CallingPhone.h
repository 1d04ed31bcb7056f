// The caller's side of the two phone calls: the voice lines, the phone in the player's hand and the route
// markers around the second call.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/media/audio.h"

namespace cm {

class CallingPhone : public Component {
 public:
  static void Describe(TypeBuilder<CallingPhone>& t);

  std::vector<AudioClip> phoneCalls;  // [0] the first call's voice, [1] the second's
  int AudioClipTiming = 0;            // seconds the first call lasts before it ends by itself
  int AudioClipTiming2 = 0;           // seconds the second call lasts
  Ref<SceneObject> mobilePhone;       // shown in the player's hand during a call
  Ref<SceneObject> player;            // its animator's "Call" is held during a call
  Ref<SceneObject> phoneCall2;        // the ringing phone of the second call: animator "StartCall", audio
  Ref<SceneObject> previousEnemyPoint;
  Ref<SceneObject> nextEnemyPoint;
  Ref<SceneObject> phoneCall;  // scenes set it; nothing reads it

  void start() override;

  // The first call, answered on the panel tagged "Phone", and its end.
  void PhoneCalls1();
  void DeclinePhone();
  // The second call: rung by the half-way point, answered, ended.
  void CallingPhone2();
  void PhoneCall2();
  void DeclinePhone2();
  // A declined call reaches here and schedules StartCalling 10 s on.
  void StartCallingAgain();
  // The hook for ringing again. It stays empty on purpose: a declined call is not repeated, and the
  // mission does not wait for it (Level4's buttons open the half-way point either way).
  void StartCalling() {}

 private:
  void playCall(std::size_t index);
};

}  // namespace cm
