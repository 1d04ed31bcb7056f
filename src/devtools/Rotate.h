// Turns a decorative object or a pick-up steadily about its own axes.
#pragma once

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class Rotate : public Component {
 public:
  static void Describe(TypeBuilder<Rotate>& t);
  Rotate() { wantTicks(TickUpdate); }

  glm::vec3 speed{0.0f};  // degrees per game second about the object's own x, y and z

  void start() override;
  void update() override;

 private:
  void turn(glm::vec3 degrees);
};

}  // namespace cm
