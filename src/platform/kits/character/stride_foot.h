// A foot that lifts and lands as its character walks, standing in for a walk clip's foot motion so the
// foot's trigger leaves the ground and touches it again once a stride.
#pragma once

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

// On a foot object under a character's root. The stride follows the distance the root covers over the
// ground, so it keeps pace with walking and running alike; a root that stands still puts the foot down.
class StrideFoot : public Component {
 public:
  static void Describe(TypeBuilder<StrideFoot>& t);
  StrideFoot() { wantTicks(TickUpdate); }

  float strideLength = 1.4f;  // units the root travels per lift of this foot [Limit: > 0]
  float lift = 0.15f;         // highest lift above the foot's rest place, units
  float phase = 0.0f;  // where in its stride the foot starts, in strides [0, 1); 0.5 for the other foot

  void start() override;
  void update() override;

 private:
  glm::vec3 rest_{0.0f};
  glm::vec3 lastRoot_{0.0f};
};

}  // namespace cm
