// Collider components: box, sphere, capsule and static triangle mesh, solid or trigger.
#pragma once

#include <glm/vec3.hpp>

#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/physics/physics_world.h"

namespace cm {

class PhysicsSystem;
class Rigidbody;

// A collider is in the physics world while it is enabled and its object is active: switched off it leaves
// at once, switched on it joins at the next step or query. Its shape is read, at the object's scale, when
// it joins; call rebuild() after changing it later. Its layer is its object's layer.
class Collider : public Component {
 public:
  bool isTrigger = false;
  glm::vec3 center{0.0f};  // in the object's own axes

  // Switches between solid and trigger at once.
  void setTrigger(bool trigger);
  // Takes a changed size or scale into the world.
  void rebuild();
  // The rigid body this collider moves with: on its own object or a parent.
  [[nodiscard]] Rigidbody* attachedRigidbody() const;
  [[nodiscard]] ColliderId id() const { return id_; }
  [[nodiscard]] bool inWorld() const { return static_cast<bool>(id_); }

  // The world shape at the object's current scale. Throws std::invalid_argument for a bad size.
  [[nodiscard]] virtual Shape shape() const = 0;

  void onEnable() override;
  void onDisable() override;

 protected:
  template <class C>
  static void DescribeCollider(TypeBuilder<C>& t) {
    t.field("isTrigger", static_cast<bool C::*>(&C::isTrigger))
        .field("center", static_cast<glm::vec3 C::*>(&C::center));
  }

 private:
  friend class PhysicsSystem;
  ColliderId id_;
  PhysicsSystem* system_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  static void Describe(TypeBuilder<BoxCollider>& t);
  glm::vec3 size{1.0f};  // full extents, before the object's scale
  [[nodiscard]] Shape shape() const override;
};

class SphereCollider : public Collider {
 public:
  static void Describe(TypeBuilder<SphereCollider>& t);
  float radius = 0.5f;
  [[nodiscard]] Shape shape() const override;
};

class CapsuleCollider : public Collider {
 public:
  static void Describe(TypeBuilder<CapsuleCollider>& t);
  float radius = 0.5f;
  float height = 2.0f;  // end to end
  int direction = 1;    // axis: 0 x, 1 y, 2 z
  [[nodiscard]] Shape shape() const override;
};

// Level geometry; never carried by a rigid body.
class MeshCollider : public Collider {
 public:
  static void Describe(TypeBuilder<MeshCollider>& t);
  std::vector<glm::vec3> vertices;  // in the object's own axes
  std::vector<int> triangles;       // three indices per triangle
  [[nodiscard]] Shape shape() const override;
};

}  // namespace cm
