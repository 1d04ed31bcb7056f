// Lowering "Start" lets the next pick-up raise it again and replay the notice.
#include "combat/CashTextAnimation.h"

#include "platform/core/scene_object.h"
#include "platform/media/animator.h"

namespace cm {

void CashTextAnimation::Describe(TypeBuilder<CashTextAnimation>& t) {
  t.operation("StopAnimation", &CashTextAnimation::StopAnimation);
}

void CashTextAnimation::StopAnimation() {
  if (Animator* animator = object().getComponent<Animator>()) animator->setBool("Start", false);
}

}  // namespace cm
