// The unit shapes every solid is drawn from: a box, and a sphere that also makes capsules.
#pragma once

#include <cstdint>
#include <vector>

namespace cm {

// Vertices carry position, normal and a cap sign (+1 top half, -1 bottom half, 0 for the box): the
// scene shader moves each half of the sphere along the capsule's axis by the half-length of its middle.
inline constexpr int shapeVertexFloats = 7;

struct ShapeMesh {
  std::vector<float> vertices;
  std::vector<std::uint32_t> indices;
};

// Corners at +-0.5, flat normals.
[[nodiscard]] ShapeMesh UnitBox();
// Radius 1 about the origin; the equator ring comes twice, once per half, so a capsule's side is a band.
[[nodiscard]] ShapeMesh UnitSphere(int segments, int halfRings);

}  // namespace cm
