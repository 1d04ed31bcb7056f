// The shattering effect: an object that hears "Explode" breaks into boxes flung outward.
#pragma once

#include <glm/vec3.hpp>

#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/ref.h"

namespace cm {

// The object's solid colliders give way to `pieces` boxes that fill the box around them, each on its
// own rigid body, flung away from the middle and removed `lifetime` seconds later. The pieces are
// scene roots, so they outlive the object, which the sender usually removes straight after. Without
// a collider the box is `size` around the object. A second "Explode" finds nothing left to break.
class MeshShatter : public Component {
 public:
  static void Describe(TypeBuilder<MeshShatter>& t);

  static constexpr int maxPieces = 64;  // whatever the designer asks, so one blast stays cheap

  // Designer settings.
  int pieces = 8;          // [Limit: 1 .. maxPieces]
  float force = 6.0f;      // units per second away from the middle, plus a little lift
  float lifetime = 4.0f;   // seconds each piece lives [Limit: >= 0]
  float pieceMass = 1.0f;  // kg [Limit: > 0]
  glm::vec3 size{1.0f};    // box in the object's own axes when it has no collider, before scale

  void Explode();
  [[nodiscard]] bool exploded() const { return exploded_; }
  // The pieces still there.
  [[nodiscard]] std::vector<SceneObject*> livePieces() const;

 private:
  std::vector<Ref<SceneObject>> pieces_;
  bool exploded_ = false;
};

}  // namespace cm
