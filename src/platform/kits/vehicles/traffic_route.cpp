// Route points live in the route's own axes, so a route moves with the block it belongs to.
#include "platform/kits/vehicles/traffic_route.h"

#include <glm/glm.hpp>

#include "platform/core/scene_object.h"

namespace cm {

glm::vec3 TrafficRoute::point(std::size_t index) const {
  if (index >= points.size()) return object().position();
  return glm::vec3(object().localToWorld() * glm::vec4(points[index], 1.0f));
}

std::size_t TrafficRoute::next(std::size_t index) const {
  if (index + 1 < points.size()) return index + 1;
  return loop ? 0 : points.size();
}

}  // namespace cm
