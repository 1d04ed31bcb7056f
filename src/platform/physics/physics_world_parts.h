// Inside the physics world: the Bullet objects behind it and one collider's slot. Only the world's own
// source files include this.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <optional>

#include "platform/physics/physics_world.h"

namespace cm {

inline btVector3 ToBt(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// The solver's working arrays sized up front: they only ever grow, so the first pile-up with more contacts
// than any before it would otherwise allocate in the middle of play.
class ReservedSolver final : public btSequentialImpulseConstraintSolver {
 public:
  static constexpr int contacts = 512;  // contact points solved in one step before the arrays must grow
  ReservedSolver() {
    m_tmpSolverBodyPool.reserve(contacts);
    m_tmpSolverContactConstraintPool.reserve(contacts);
    m_tmpSolverContactFrictionConstraintPool.reserve(2 * contacts);  // up to two directions per contact
    m_tmpSolverContactRollingFrictionConstraintPool.reserve(contacts);
    m_orderTmpConstraintPool.reserve(contacts);
    m_orderFrictionConstraintPool.reserve(2 * contacts);
  }
};

struct PhysicsWorld::Bullet {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  ReservedSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  Bullet();
};

// A rigid body that can be set up again as if new, so a removed collider's body serves the next one with
// the same shape instead of a fresh allocation.
class ReusableBody final : public btRigidBody {
 public:
  using btRigidBody::btRigidBody;
  void setUpAgain(const btRigidBodyConstructionInfo& info) { setupRigidBody(info); }
};

struct PhysicsWorld::Slot {
  bool enabled = true;
  bool inWorld = false;
  bool trigger = false;
  int layer = 0;
  std::uint64_t userData = 0;

  std::shared_ptr<const TriangleMesh> mesh;
  Shape source;  // what the Bullet shape was built from (its mesh left out), to match a spare against
  std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
  std::unique_ptr<btCollisionShape> innerShape;
  std::unique_ptr<btCollisionShape> shape;  // innerShape wrapped in a compound when offset
  std::unique_ptr<btCollisionObject> object;
  ReusableBody* body = nullptr;  // object, when the collider has a body

  bool kinematic = false;
  bool useGravity = true;
  float mass = 1.0f;
  unsigned constraints = ConstraintNone;
  glm::vec3 preStepVelocity{0.0f};

  [[nodiscard]] bool isDynamic() const { return body && !kinematic; }
};

// Casts a wheel's ray for the vehicle: solid colliders only, never the chassis itself (the rays start
// inside it), static level geometry included.
class WheelRaycaster final : public btVehicleRaycaster {
 public:
  WheelRaycaster(btCollisionWorld& world, const btCollisionObject& chassis)
      : world_(world), chassis_(chassis) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

 private:
  btCollisionWorld& world_;
  const btCollisionObject& chassis_;
};

// One vehicle: Bullet's ray-cast vehicle, stepped only while its chassis is a dynamic body in the world
// (Bullet's suspension divides by the chassis mass, which a kinematic body does not have).
struct PhysicsWorld::VehicleSlot final : btActionInterface {
  ColliderId chassisId;
  const Slot* chassis =
      nullptr;  // valid while the vehicle lives: removing the chassis removes the vehicle first
  // Made in place, so that a removed vehicle's slot serves the next one without allocating.
  std::optional<WheelRaycaster> raycaster;
  std::optional<btRaycastVehicle> vehicle;
  bool steered[maxWheels] = {};
  bool driven[maxWheels] = {};
  int drivenCount = 0;
  float brakeForce = 0.0f;  // N per wheel
  float uprightStiffness = 0.0f;
  float uprightDamping = 0.0f;

  void updateAction(btCollisionWorld*, btScalar dt) override {
    if (!chassis || !chassis->inWorld || !chassis->isDynamic()) return;
    // Bullet takes the brake as the most impulse a wheel may take in one step.
    for (int i = 0; i < vehicle->getNumWheels(); ++i) vehicle->setBrake(brakeForce * dt, i);
    vehicle->updateVehicle(dt);
    if (uprightStiffness > 0.0f || uprightDamping > 0.0f) stabilise(dt);
  }
  void stabilise(btScalar dt) {
    btRigidBody& body = *chassis->body;
    const btVector3 worldUp(0.0f, 1.0f, 0.0f);
    const btVector3 up = body.getWorldTransform().getBasis().getColumn(1);
    // The axis that turns up back onto world up; its length is the sine of the tilt.
    btVector3 axis = up.cross(worldUp);
    const btScalar sine = axis.length();
    const btScalar tilt = btAtan2(sine, up.dot(worldUp));
    // Upright, or lying exactly on its roof, there is no axis to turn about: only the damping acts.
    axis = sine > 1e-6f ? axis / sine : btVector3(0.0f, 0.0f, 0.0f);
    btVector3 spin = body.getAngularVelocity();
    const btVector3 tiltRate = spin - worldUp * spin.dot(worldUp);
    // Capped so that strong damping on a long step stops the tilting instead of reversing it.
    const btScalar damping = btMin(btScalar(1), uprightDamping * dt);
    spin += axis * (tilt * uprightStiffness * dt) - tiltRate * damping;
    body.setAngularVelocity(spin * body.getAngularFactor());
  }
  void debugDraw(btIDebugDraw*) override {}
};

// One ball joint: in Bullet's world only while both of its bodies are.
struct PhysicsWorld::JointSlot {
  ColliderId a;
  ColliderId b;
  bool collideConnected = false;
  bool inWorld = false;
  std::unique_ptr<btPoint2PointConstraint> constraint;
};

}  // namespace cm
