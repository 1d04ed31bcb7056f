// A terrain stand-in: ground that tells which painted texture dominates under a point.
#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"

namespace cm {

// A rectangle of the ground painted with one texture, in the terrain object's x/z units.
struct TerrainPatch {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  std::string texture;
  static void DescribeRecord(FieldList<TerrainPatch>& f);
};

// The ground has no height field here; only what footsteps need of it: the texture under a point.
class Terrain : public Component {
 public:
  static void Describe(TypeBuilder<Terrain>& t);

  std::string baseTexture;            // where no patch lies
  std::vector<TerrainPatch> patches;  // painted later over earlier, so the last one holding a point wins

  // The texture that dominates under a world point (its height ignored).
  [[nodiscard]] const std::string& DominantTextureAt(glm::vec3 world) const;
};

}  // namespace cm
