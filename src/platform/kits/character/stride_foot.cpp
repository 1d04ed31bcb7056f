// The foot's lift through its stride.
#include "platform/kits/character/stride_foot.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/core/scene_object.h"

namespace cm {
namespace {

constexpr float standingStill = 1e-4f;  // units a frame below which the root counts as not moving

}  // namespace

void StrideFoot::Describe(TypeBuilder<StrideFoot>& t) {
  t.field("strideLength", &StrideFoot::strideLength)
      .field("lift", &StrideFoot::lift)
      .field("phase", &StrideFoot::phase);
}

void StrideFoot::start() {
  rest_ = object().localPosition();
  lastRoot_ = object().root().position();
}

void StrideFoot::update() {
  const glm::vec3 root = object().root().position();
  const float moved = std::hypot(root.x - lastRoot_.x, root.z - lastRoot_.z);
  lastRoot_ = root;
  glm::vec3 at = rest_;
  if (moved > standingStill && strideLength > 0.0f) {
    phase = std::fmod(phase + moved / strideLength, 1.0f);
    // Up for the first half of the stride, on the ground for the second.
    at.y += lift * std::max(0.0f, std::sin(glm::two_pi<float>() * phase));
  }
  if (at != object().localPosition()) object().setLocalPosition(at);
}

}  // namespace cm
