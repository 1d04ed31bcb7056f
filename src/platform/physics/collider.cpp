// Collider components: their shapes at the object's scale, and their coming and going in the world.
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/core/scene_object.h"

namespace cm {

// Joining only queues the collider. system_ stays set after onDisable, so calls on a disabled
// collider still reach the system and find an empty id.
void Collider::onEnable() {
  system_ = &PhysicsSystem::Of(engine());
  system_->attach(*this);
}

void Collider::onDisable() {
  if (system_) system_->detach(*this);
}

// The field is written first, so a collider still waiting to join takes the new value along when
// it is inserted.
void Collider::setTrigger(bool trigger) {
  isTrigger = trigger;
  if (system_ && id_) system_->world().setTrigger(id_, trigger);
}

// Does nothing for a collider that has not joined yet, since its shape is read on insertion
// anyway.
void Collider::rebuild() {
  if (system_) system_->rebuild(*this);
}

Rigidbody* Collider::attachedRigidbody() const { return object().getComponentInParent<Rigidbody>(); }

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
  DescribeCollider(t);
  t.field("size", &BoxCollider::size);
}

Shape BoxCollider::shape() const {
  const glm::vec3 scale = glm::abs(object().lossyScale());
  // Shape::Box gets half extents: a size of 2 at scale 3 gives 3. Mirrored scales count by
  // magnitude.
  return Shape::Box(glm::abs(size) * scale * 0.5f, center * scale);
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
  DescribeCollider(t);
  t.field("radius", &SphereCollider::radius);
}

Shape SphereCollider::shape() const {
  const glm::vec3 scale = glm::abs(object().lossyScale());
  // A sphere cannot stretch, so the largest axis decides: radius 0.5 at scale (1, 2, 3) becomes
  // 1.5.
  return Shape::Sphere(radius * std::max({scale.x, scale.y, scale.z}), center * scale);
}

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
  DescribeCollider(t);
  t.field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("direction", &CapsuleCollider::direction);
}

Shape CapsuleCollider::shape() const {
  const glm::vec3 scale = glm::abs(object().lossyScale());
  // Keeps the index into scale within its three components.
  const int axis = std::clamp(direction, 0, 2);
  float across = 0.0f;
  for (int i = 0; i < 3; ++i) {
    // The larger of the two cross axes sets the radius: direction 1, radius 0.5, height 2 at scale
    // (2, 3, 1) give radius 1, height 6.
    if (i != axis) across = std::max(across, scale[i]);
  }
  return Shape::Capsule(radius * across, height * scale[axis], axis, center * scale);
}

void MeshCollider::Describe(TypeBuilder<MeshCollider>& t) {
  DescribeCollider(t);
  t.field("vertices", &MeshCollider::vertices).field("triangles", &MeshCollider::triangles);
}

Shape MeshCollider::shape() const {
  auto mesh = std::make_shared<TriangleMesh>();
  // Unlike the other shapes, the sign stays, so a mirrored object mirrors its vertices.
  const glm::vec3 scale = object().lossyScale();
  for (const glm::vec3& v : vertices) mesh->vertices.push_back(v * scale);
  for (int index : triangles) {
    // Cast to unsigned, a negative index would turn into a huge one. PhysicsSystem::insert catches
    // the throw, logs it and leaves the collider out.
    if (index < 0) throw std::invalid_argument("physics: negative mesh index");
    mesh->indices.push_back(static_cast<std::uint32_t>(index));
  }
  return Shape::Mesh(std::move(mesh));
}

}  // namespace cm
