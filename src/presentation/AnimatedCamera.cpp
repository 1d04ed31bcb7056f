// Three game seconds are thirty real ones once the slow motion holds.
#include "presentation/AnimatedCamera.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "presentation/SlowMotion.h"

namespace cm {

namespace {
// Keeps slow motion held from update until the delayed call made in start releases it, hands play
// back and destroys the object.
constexpr float shotLength = 3.0f;
}

void AnimatedCamera::Describe(TypeBuilder<AnimatedCamera>& t) {
  t.operation("GoBackToOriginalCamera", &AnimatedCamera::GoBackToOriginalCamera);
}

void AnimatedCamera::start() { invoke("GoBackToOriginalCamera", shotLength); }

void AnimatedCamera::update() { slow_motion::Hold(engine()); }

void AnimatedCamera::GoBackToOriginalCamera() {
  // A second call, by name or by the timer, must not release or hand back twice.
  if (handedBack_) return;
  handedBack_ = true;
  slow_motion::Release(engine());
  slow_motion::HandBack(engine());
  engine().destroy(object());
}

void AnimatedCamera::onDestroy() {
  // After a normal end the hold is already gone.
  if (!handedBack_ && started()) slow_motion::Release(engine());
}

}  // namespace cm
