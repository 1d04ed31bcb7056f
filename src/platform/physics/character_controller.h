// A character moved by explicit displacements that stands on what is solid below it and stops short
// of walls, for walkers that steer themselves rather than ride a rigid body.
#pragma once

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class CharacterController : public Component {
 public:
  static void Describe(TypeBuilder<CharacterController>& t);

  float radius = 0.5f;      // units: how close it comes to a wall [Limit: >= 0]
  float height = 2.0f;      // units, from the feet (the object's origin) up
  float stepOffset = 0.3f;  // units: ground this far above the feet is stepped onto [Limit: >= 0]

  // Moves by motion (world axes). The horizontal part stops `radius` short of anything solid at waist
  // height; a downward part stops on the ground. Returns the displacement actually made.
  glm::vec3 Move(glm::vec3 motion);
  // The last Move ended on the ground.
  [[nodiscard]] bool isGrounded() const { return grounded_; }

 private:
  [[nodiscard]] float clearAhead(glm::vec3 from, glm::vec3 direction, float reach) const;

  bool grounded_ = false;
};

}  // namespace cm
