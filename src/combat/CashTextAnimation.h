// On the cash notice label: its animation, when it ends, puts the notice back to rest.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class CashTextAnimation : public Component {
 public:
  static void Describe(TypeBuilder<CashTextAnimation>& t);

  // Called by the notice's animation event at its end.
  void StopAnimation();
};

}  // namespace cm
