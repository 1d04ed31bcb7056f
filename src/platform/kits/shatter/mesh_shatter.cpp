// Breaking an object into flung boxes: the box around its colliders, cut into cells, each a body.
#include "platform/kits/shatter/mesh_shatter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/media/mesh_renderer.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace cm {
namespace {

struct Box {
  glm::vec3 min{INFINITY};
  glm::vec3 max{-INFINITY};
  [[nodiscard]] bool empty() const { return !(min.x <= max.x && min.y <= max.y && min.z <= max.z); }
  void add(glm::vec3 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
};

// A box in the object's axes, around `center`, as world corners into `out`.
void AddOrientedBox(const SceneObject& object, glm::vec3 center, glm::vec3 half, Box& out) {
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f,
                         (corner & 4) ? 1.0f : -1.0f);
    out.add(object.position() + object.rotation() * (center + sign * half));
  }
}

void AddShape(const SceneObject& object, const Shape& shape, Box& out) {
  switch (shape.type) {
    case ShapeType::Box:
      AddOrientedBox(object, shape.center, shape.halfExtents, out);
      break;
    case ShapeType::Sphere:
      AddOrientedBox(object, shape.center, glm::vec3(shape.radius), out);
      break;
    case ShapeType::Capsule: {
      glm::vec3 half(shape.radius);
      half[std::clamp(shape.axis, 0, 2)] = std::max(shape.radius, shape.height * 0.5f);
      AddOrientedBox(object, shape.center, half, out);
      break;
    }
    case ShapeType::Mesh:
      if (shape.mesh)
        for (const glm::vec3& v : shape.mesh->vertices) out.add(object.position() + object.rotation() * v);
      break;
  }
}

// Cells per axis whose product is exactly `count`, so the pieces fill the box; of those, the split
// whose cells come out closest to cubes (a prime count gives slabs along the longest side).
std::array<int, 3> GridFor(glm::vec3 extent, int count) {
  std::array<int, 3> best{count, 1, 1};
  float bestRatio = INFINITY;
  for (int a = 1; a <= count; ++a) {
    if (count % a != 0) continue;
    for (int b = 1; b <= count / a; ++b) {
      if ((count / a) % b != 0) continue;
      const glm::vec3 cell = extent / glm::vec3(a, b, count / a / b);
      const float longest = std::max({cell.x, cell.y, cell.z});
      const float shortest = std::min({cell.x, cell.y, cell.z});
      const float ratio = longest / shortest;
      if (ratio < bestRatio) {
        bestRatio = ratio;
        best = {a, b, count / a / b};
      }
    }
  }
  return best;
}

}  // namespace

void MeshShatter::Describe(TypeBuilder<MeshShatter>& t) {
  t.field("pieces", &MeshShatter::pieces)
      .field("force", &MeshShatter::force)
      .field("lifetime", &MeshShatter::lifetime)
      .field("pieceMass", &MeshShatter::pieceMass)
      .field("size", &MeshShatter::size)
      .operation("Explode", &MeshShatter::Explode);
}

void MeshShatter::Explode() {
  if (exploded_) return;
  exploded_ = true;

  Box bounds;
  for (Collider* collider : object().getComponents<Collider>()) {
    if (collider->isTrigger || !collider->enabled()) continue;
    try {
      AddShape(object(), collider->shape(), bounds);
    } catch (const std::invalid_argument&) {
      continue;  // a collider that cannot be in the world gives nothing to break
    }
    collider->setEnabled(false);
  }
  // The pieces stand in for the whole body: its drawn mesh goes with its colliders.
  for (MeshRenderer* renderer : object().getComponents<MeshRenderer>()) renderer->setEnabled(false);
  if (bounds.empty())
    AddOrientedBox(object(), glm::vec3(0.0f), glm::abs(size * object().lossyScale()) * 0.5f, bounds);
  const glm::vec3 extent = glm::max(bounds.max - bounds.min, glm::vec3(0.01f));
  if (!std::isfinite(extent.x + extent.y + extent.z)) {
    Log::Write("MeshShatter on " + object().path() + ": no finite bounds to break");
    return;
  }

  const int count = std::clamp(pieces, 1, maxPieces);
  const std::array<int, 3> grid = GridFor(extent, count);
  const glm::vec3 cell = extent / glm::vec3(grid[0], grid[1], grid[2]);
  const glm::vec3 middle = (bounds.min + bounds.max) * 0.5f;
  const float lift = std::max(0.0f, force) * 0.25f;
  int made = 0;
  for (int x = 0; x < grid[0] && made < count; ++x)
    for (int y = 0; y < grid[1] && made < count; ++y)
      for (int z = 0; z < grid[2] && made < count; ++z, ++made) {
        const glm::vec3 at = bounds.min + cell * (glm::vec3(x, y, z) + 0.5f);
        SceneObject& piece = engine().createObject(object().name() + " piece");
        piece.setLayer(object().layer());
        piece.setPosition(at);
        piece.setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        piece.addComponent<BoxCollider>().size = cell;
        Rigidbody& body = piece.addComponent<Rigidbody>();
        body.setMass(std::max(0.01f, pieceMass));
        const glm::vec3 away = at - middle;
        // The middle cell of an odd grid has no "away": it goes up.
        const glm::vec3 direction = glm::dot(away, away) > 1e-8f ? glm::normalize(away) : glm::vec3(0, 1, 0);
        body.setVelocity(direction * std::max(0.0f, force) + glm::vec3(0.0f, lift, 0.0f));
        engine().destroy(piece, std::max(0.0f, lifetime));
        pieces_.emplace_back(&piece);
      }
}

std::vector<SceneObject*> MeshShatter::livePieces() const {
  std::vector<SceneObject*> out;
  for (const auto& ref : pieces_)
    if (SceneObject* piece = ref.get(); piece && !piece->pendingRemoval()) out.push_back(piece);
  return out;
}

}  // namespace cm
