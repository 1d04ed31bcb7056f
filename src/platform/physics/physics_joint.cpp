// Ball joints between bodies: slots with generational ids, in Bullet's world only while both bodies are.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_parts.h"

namespace cm {

// All checks come before the slot is made, so a throw leaves the world as it was.
JointId PhysicsWorld::addJoint(const JointDesc& joint) {
  const Slot* a = find(joint.a);
  const Slot* b = find(joint.b);
  // A stale id finds no slot and is refused like a collider without a body.
  if (!a || !b || !a->body || !b->body || a == b)
    throw std::invalid_argument("physics: a joint needs two different colliders with bodies");
  const auto finite = [](glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
  };
  if (!finite(joint.pivotA) || !finite(joint.pivotB))
    throw std::invalid_argument("physics: joint pivot is not finite");
  auto fresh = std::make_unique<JointSlot>();
  fresh->a = joint.a;
  fresh->b = joint.b;
  fresh->collideConnected = joint.collideConnected;
  fresh->constraint =
      std::make_unique<btPoint2PointConstraint>(*a->body, *b->body, ToBt(joint.pivotA), ToBt(joint.pivotB));
  // Moving the unique_ptr into joints_ does not move the JointSlot itself, so this reference stays
  // good after the insert.
  JointSlot& slot = *fresh;
  const JointId id = joints_.insert(std::move(fresh));
  // With either body out of the world the joint only waits in its slot; syncJointsOf adds it once
  // both are in.
  if (a->inWorld && b->inWorld) {
    // Bullet's flag means the opposite: true switches off collisions between the linked bodies.
    bullet_->world.addConstraint(slot.constraint.get(), !slot.collideConnected);
    slot.inWorld = true;
  }
  return id;
}

void PhysicsWorld::removeJoint(JointId id) {
  std::unique_ptr<JointSlot>* slot = joints_.find(id);
  if (!slot) return;
  // Bullet holds a plain pointer to the constraint, so it must let go before erase destroys it.
  if ((*slot)->inWorld) bullet_->world.removeConstraint((*slot)->constraint.get());
  joints_.erase(id);
}

bool PhysicsWorld::isValid(JointId id) const noexcept { return joints_.find(id) != nullptr; }

// Walks all joint slots and acts on those that name this body on either side.
void PhysicsWorld::syncJointsOf(const Slot& slot, bool leaving) {
  for (std::uint32_t i = 0; i < joints_.slotCount(); ++i) {
    if (!joints_.isLive(i)) continue;
    JointSlot& joint = *joints_.at(i);
    const Slot* a = find(joint.a);
    const Slot* b = find(joint.b);
    if (a != &slot && b != &slot) continue;
    if (leaving) {
      // The slot and its id survive, so the joint can come back together with the body.
      if (joint.inWorld) bullet_->world.removeConstraint(joint.constraint.get());
      joint.inWorld = false;
    } else if (!joint.inWorld && a && b && a->inWorld && b->inWorld) {
      // Whichever body enters second gets here; the inWorld test keeps the constraint from being
      // added twice.
      bullet_->world.addConstraint(joint.constraint.get(), !joint.collideConnected);
      joint.inWorld = true;
    }
  }
}

void PhysicsWorld::removeJointsOf(ColliderId id) {
  for (std::uint32_t i = 0; i < joints_.slotCount(); ++i) {
    if (!joints_.isLive(i)) continue;
    const JointSlot& joint = *joints_.at(i);
    // The walk goes by slot index, so erasing on the way is fine, but joint dangles after this
    // call.
    if (joint.a == id || joint.b == id) removeJoint(joints_.keyAt(i));
  }
}

}  // namespace cm
