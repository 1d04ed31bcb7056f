// The terrain stand-in's texture lookup.
#include "platform/media/terrain.h"

#include <glm/glm.hpp>

#include "platform/core/scene_object.h"

namespace cm {

// Answers which texture lies under a world point by bringing the point into the terrain's own axes
// and searching its rectangular patches, with baseTexture as the fallback.
void TerrainPatch::DescribeRecord(FieldList<TerrainPatch>& f) {
  f.field("min", &TerrainPatch::min)
      .field("max", &TerrainPatch::max)
      .field("texture", &TerrainPatch::texture);
}

void Terrain::Describe(TypeBuilder<Terrain>& t) {
  t.field("baseTexture", &Terrain::baseTexture).field("patches", &Terrain::patches);
}

const std::string& Terrain::DominantTextureAt(glm::vec3 world) const {
  // Undoing the object's transform lets the patches move, turn and scale with the terrain.
  const glm::vec3 local = glm::vec3(glm::inverse(object().localToWorld()) * glm::vec4(world, 1.0f));
  // The patch's y holds the local z from here on.
  const glm::vec2 point(local.x, local.z);
  // Searched from the back so later patches cover earlier ones. With x ranges 0..10 and then
  // 5..10, a point at 7 takes the second and one at 3 the first; edges are inclusive, so 5 takes
  // the second too.
  for (auto patch = patches.rbegin(); patch != patches.rend(); ++patch)
    if (point.x >= patch->min.x && point.y >= patch->min.y && point.x <= patch->max.x &&
        point.y <= patch->max.y)
      return patch->texture;
  return baseTexture;
}

}  // namespace cm
