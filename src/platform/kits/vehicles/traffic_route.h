// A route through the streets: waypoints that traffic drivers follow and the spawner starts cars on.
#pragma once

#include <glm/vec3.hpp>

#include <cstddef>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class TrafficRoute : public Component {
 public:
  static void Describe(TypeBuilder<TrafficRoute>& t) {
    t.field("points", &TrafficRoute::points)
        .field("loop", &TrafficRoute::loop)
        .field("pedestrian", &TrafficRoute::pedestrian);
  }

  std::vector<glm::vec3> points;  // in the route object's own axes, in driving order
  bool loop = true;               // after the last point comes the first; otherwise drivers stop there
  bool pedestrian = false;        // a walkway: the spawner puts pedestrians here, not cars

  [[nodiscard]] std::size_t size() const { return points.size(); }
  [[nodiscard]] glm::vec3 point(std::size_t index) const;
  // The index after this one, or size() at the end of an open route.
  [[nodiscard]] std::size_t next(std::size_t index) const;
};

}  // namespace cm
