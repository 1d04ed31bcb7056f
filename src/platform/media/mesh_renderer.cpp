// Mesh renderer field table, world box and camera visibility.
#include "platform/media/mesh_renderer.h"

#include <limits>

#include <glm/common.hpp>
#include <glm/mat4x4.hpp>

#include "platform/core/scene_object.h"
#include "platform/media/camera.h"

namespace cm {

// Registers the renderer's fields by name, answers reads of its named float properties, and works
// out whether a camera sees it. The visibility check builds a world-axis box from center, size and
// the object's current transform, then hands it to the cameras. The float properties are not in
// the field table.
void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
  t.field("mesh", &MeshRenderer::mesh)
      .field("center", &MeshRenderer::center)
      .field("size", &MeshRenderer::size)
      .field("color", &MeshRenderer::color)
      .field("material", &MeshRenderer::material)
      .field("mainTexture", &MeshRenderer::mainTexture);
}

float MeshRenderer::getFloat(const std::string& property) const {
  // Looks up without inserting; a property that was not set reads 0, the same as one set to 0.
  const auto found = floats_.find(property);
  return found == floats_.end() ? 0.0f : found->second;
}

Bounds MeshRenderer::worldBounds() const {
  const glm::mat4 toWorld = object().localToWorld();
  const glm::vec3 half = glm::abs(size) * 0.5f;
  // Starts inside out, so the first corner replaces both ends. lowest() is needed because a
  // float's min() is the smallest positive value.
  Bounds box{glm::vec3(std::numeric_limits<float>::max()), glm::vec3(std::numeric_limits<float>::lowest())};
  // Each bit picks a side on one axis: corner 5 (binary 101) is +x, -y, +z. All eight are needed
  // since a turn can make a different corner outermost; a unit cube turned 45 degrees about y
  // spans 0.707 each way in x and z, not 0.5.
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec3 local =
        center + glm::vec3((corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y,
                           (corner & 4) ? half.z : -half.z);
    const glm::vec3 world(toWorld * glm::vec4(local, 1.0f));
    box.min = glm::min(box.min, world);
    box.max = glm::max(box.max, world);
  }
  return box;
}

bool MeshRenderer::seenByAnyCamera() const {
  // The cheap check comes first, so a hidden renderer skips the box and camera work.
  return isVisible() && Camera::VisibleToAnyCamera(engine(), worldBounds());
}

}  // namespace cm
