// The bomb-car mission's tally: the fourth car blown up clears it.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class Level15Manager : public Component {
 public:
  static void Describe(TypeBuilder<Level15Manager>& t);

  // Bomb cars destroyed in this scene.
  static inline int counter = 0;
  static constexpr int carsToDestroy = 4;

  void awake() override;
  void IncrementCounter();
};

}  // namespace cm
