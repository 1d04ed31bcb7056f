// The four corners of a camera's (enlarged) near-clip rectangle, in world space.
#pragma once

#include <glm/vec3.hpp>

namespace cm {

struct ClipPlanePoints {
  glm::vec3 UpperLeft{0.0f};
  glm::vec3 UpperRight{0.0f};
  glm::vec3 LowerLeft{0.0f};
  glm::vec3 LowerRight{0.0f};
};

}  // namespace cm
