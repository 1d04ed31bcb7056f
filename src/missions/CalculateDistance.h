// A prompt that shows while the player drives near its target.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class CalculateDistance : public Component {
 public:
  static void Describe(TypeBuilder<CalculateDistance>& t);
  CalculateDistance() { wantTicks(TickUpdate); }

  Ref<SceneObject> Target;
  Ref<SceneObject> Text;  // active exactly while the prompt applies

  static constexpr float promptRange = 10.0f;  // units from this object to Target

  void update() override;

 private:
  float dist = 0.0f;
};

}  // namespace cm
