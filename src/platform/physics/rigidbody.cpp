// Rigid body settings and run-time changes, passed to the body its collider carries.
#include "platform/physics/rigidbody.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"

namespace cm {

void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
  t.field("mass", &Rigidbody::mass)
      .field("drag", &Rigidbody::drag)
      .field("angularDrag", &Rigidbody::angularDrag)
      .field("useGravity", &Rigidbody::useGravity)
      .field("isKinematic", &Rigidbody::isKinematic)
      .field("constraints", &Rigidbody::constraints)
      .operation("FreezeAll", &Rigidbody::FreezeAll)
      .operation("ReleaseAll", &Rigidbody::ReleaseAll);
}

PhysicsWorld* Rigidbody::world() const {
  Collider* carrier = body_.get();
  return carrier && carrier->inWorld() ? &PhysicsSystem::Of(engine()).world() : nullptr;
}

glm::vec3 Rigidbody::velocity() const {
  PhysicsWorld* w = world();
  return w ? w->velocity(body_->id()) : pendingVelocity_;
}

void Rigidbody::setVelocity(glm::vec3 v) {
  if (PhysicsWorld* w = world()) {
    w->setVelocity(body_->id(), v);
  } else {
    pendingVelocity_ = v;
  }
}

float Rigidbody::speed() const {
  const glm::vec3 v = velocity();
  return std::sqrt(glm::dot(v, v));
}

glm::vec3 Rigidbody::angularVelocity() const {
  PhysicsWorld* w = world();
  return w ? w->angularVelocity(body_->id()) : glm::vec3(0.0f);
}

void Rigidbody::setAngularVelocity(glm::vec3 radiansPerSecond) {
  if (PhysicsWorld* w = world()) w->setAngularVelocity(body_->id(), radiansPerSecond);
}

void Rigidbody::setConstraints(unsigned constraintBits) {
  constraints = static_cast<int>(constraintBits & cm::FreezeAll);
  if (PhysicsWorld* w = world()) w->setConstraints(body_->id(), constraintBits);
}

void Rigidbody::setKinematic(bool kinematic) {
  isKinematic = kinematic;
  if (PhysicsWorld* w = world()) w->setKinematic(body_->id(), kinematic);
}

void Rigidbody::setUseGravity(bool gravity) {
  useGravity = gravity;
  if (PhysicsWorld* w = world()) w->setUseGravity(body_->id(), gravity);
}

void Rigidbody::setMass(float kilograms) {
  mass = kilograms;
  if (PhysicsWorld* w = world()) w->setMass(body_->id(), kilograms);
}

void Rigidbody::addForce(glm::vec3 force, ForceMode mode) {
  if (PhysicsWorld* w = world()) w->addForce(body_->id(), force, mode);
}

namespace {

// Walks the tree in place: a body switched on with every pooled shot must not build a list each time.
void RefreshBelow(PhysicsSystem& system, const SceneObject& object) {
  const std::uint32_t wanted = ComponentSlot<Collider>();
  const auto& components = object.components();
  // A refresh can end contacts, and their handlers may add components; those are picked up next time.
  const std::size_t count = components.size();
  for (std::size_t i = 0; i < count && i < components.size(); ++i) {
    Component* c = components[i].get();
    if (c->destroyed()) continue;
    if (Collider* collider = SceneObject::As<Collider>(c, wanted)) system.refresh(*collider);
  }
  const auto& children = object.children();
  for (std::size_t i = 0; i < children.size(); ++i) RefreshBelow(system, *children[i]);
}

}  // namespace

void Rigidbody::refreshColliders() { RefreshBelow(PhysicsSystem::Of(engine()), object()); }

void Rigidbody::onEnable() { refreshColliders(); }

void Rigidbody::onDestroy() {
  // Colliders still in the world fall back to static or to following a parent body.
  body_ = nullptr;
  refreshColliders();
}

}  // namespace cm
