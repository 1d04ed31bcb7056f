// A small trigger at a character's foot: reports what the foot lands on to the character's root.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class FootStepTrigger : public Component {
 public:
  static void Describe(TypeBuilder<FootStepTrigger>& t);

  int layer = -1;  // layer mask; kept for the designer, the step does not filter by it

  void onTriggerEnter(Collider& other) override;
  // What the foot reports for landing on that object; public so tests can step without physics.
  void Land(SceneObject& ground);
};

}  // namespace cm
