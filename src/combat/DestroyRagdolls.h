// On a ragdoll: the body lies for five seconds, then goes.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class DestroyRagdolls : public Component {
 public:
  static void Describe(TypeBuilder<DestroyRagdolls>& t);

  void awake() override;
};

}  // namespace cm
