// Unit box and sphere meshes for the scene pass.
#include "platform/render/shape_meshes.h"

#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

namespace cm {

// Builds the two indexed unit meshes on the CPU as interleaved position, normal and cap floats,
// ready to upload. Both append vertices first and then index them by their place in the list, so
// the order of insertion is what the triangle indices rely on.
ShapeMesh UnitBox() {
  ShapeMesh mesh;
  // Each face: its normal and two axes spanning it.
  const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const glm::vec3& n : normals) {
    // The first axis must not be parallel to the normal, or the cross product would vanish; faces
    // along y therefore use x.
    const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::vec3 v = glm::cross(n, u);
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size() / shapeVertexFloats);
    const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const glm::vec2& c : corners) {
      const glm::vec3 p = (n + u * c.x + v * c.y) * 0.5f;
      mesh.vertices.insert(mesh.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, 0.0f});
    }
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  return mesh;
}

ShapeMesh UnitSphere(int segments, int halfRings) {
  ShapeMesh mesh;
  // Rings from the top pole to the equator (cap +1), then from the equator to the bottom pole (cap -1).
  const int ringsPerHalf = halfRings + 1;
  for (int half = 0; half < 2; ++half) {
    const float cap = half == 0 ? 1.0f : -1.0f;
    for (int r = 0; r < ringsPerHalf; ++r) {
      const float t = static_cast<float>(r) / static_cast<float>(halfRings);
      const float polar = half == 0 ? t * glm::half_pi<float>() : glm::half_pi<float>() * (1.0f + t);
      // The last column repeats the first one's position, so the final segment closes without
      // wrapping its indices.
      for (int s = 0; s <= segments; ++s) {
        const float azimuth = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
        const glm::vec3 p(std::sin(polar) * std::cos(azimuth), std::cos(polar),
                          std::sin(polar) * std::sin(azimuth));
        // On a sphere of radius 1 the position is also the normal.
        mesh.vertices.insert(mesh.vertices.end(), {p.x, p.y, p.z, p.x, p.y, p.z, cap});
      }
    }
  }
  const int rows = 2 * ringsPerHalf;
  const auto stride = static_cast<std::uint32_t>(segments + 1);
  // Runs across both halves, so the two equator rows are joined as well. That band has no height
  // until the cap offset pulls the halves apart.
  for (int r = 0; r + 1 < rows; ++r) {
    for (int s = 0; s < segments; ++s) {
      const auto a = static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(s);
      const std::uint32_t b = a + stride;
      mesh.indices.insert(mesh.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  }
  return mesh;
}

}  // namespace cm
