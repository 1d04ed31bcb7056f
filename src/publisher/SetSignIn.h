// The game's own listener of sign-in claims: it only logs; what a claim grants is wired in the scene.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class SetSignIn : public Component {
 public:
  static void Describe(TypeBuilder<SetSignIn>& t);

  void onShow(int value, bool isSignIn);
};

}  // namespace cm
