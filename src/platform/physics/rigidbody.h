// Rigid body component: the first collider on its object carries it through the physics world.
#pragma once

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace cm {

class PhysicsSystem;

// The object's pose and the body's pose are one: the physics step writes it back to the object, and
// moving the object moves the body. Without a collider a rigid body does nothing.
class Rigidbody : public Component {
 public:
  static void Describe(TypeBuilder<Rigidbody>& t);

  // Designer settings, read when the body enters the world; change them at run time with the setters.
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  int constraints = ConstraintNone;  // Constraint bits

  [[nodiscard]] glm::vec3 velocity() const;
  void setVelocity(glm::vec3 velocity);
  [[nodiscard]] float speed() const;
  [[nodiscard]] glm::vec3 angularVelocity() const;
  void setAngularVelocity(glm::vec3 radiansPerSecond);
  void setConstraints(unsigned constraintBits);
  void setKinematic(bool kinematic);
  void setUseGravity(bool gravity);
  void setMass(float kilograms);
  void addForce(glm::vec3 force, ForceMode mode = ForceMode::Force);

  // Bound operations for scenes: no constraints, or everything frozen.
  void FreezeAll() { setConstraints(cm::FreezeAll); }
  void ReleaseAll() { setConstraints(ConstraintNone); }

  [[nodiscard]] Collider* bodyCollider() const { return body_.get(); }

  void onEnable() override;
  void onDestroy() override;

 private:
  friend class PhysicsSystem;
  [[nodiscard]] PhysicsWorld* world() const;
  void refreshColliders();

  Ref<Collider> body_;
  glm::vec3 pendingVelocity_{0.0f};  // set before the body entered the world
};

}  // namespace cm
