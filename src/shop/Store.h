// The cash store panel: a rewarded video and fixed top-ups that add to "Cash".
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

// The button names promise more than they pay; the amounts paid are the ones below.
class Store : public Component {
 public:
  static void Describe(TypeBuilder<Store>& t);

  static constexpr int videoReward = 1000;

  void Cash_1000();   // a rewarded video; pays videoReward once the host reports the reward
  void CallBack();    // pays videoReward
  void Cash_5000();   // pays 500
  void Cash_10000();  // a video without a reward; pays nothing
  void Cash_20000();  // pays 2000
  void Cash_50000();  // pays 5000
};

}  // namespace cm
