// The messages need no receiver: anything tagged "Player" without a character controller ignores them.
#include "combat/ObjectDamage.h"

#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace cm {

void ObjectDamage::Describe(TypeBuilder<ObjectDamage>& t) {
  t.field("damage", &ObjectDamage::damage).field("activateRagdoll", &ObjectDamage::activateRagdoll);
}

void ObjectDamage::onCollisionEnter(const Collision& collision) {
  SceneObject& collider = *collision.object;
  Touch(collider, collision.rigidbody ? collision.rigidbody->object() : collider);
}

void ObjectDamage::Touch(SceneObject& collider, SceneObject& body) {
  if (!collider.compareTag("Player")) return;
  SceneObject& root = body.root();
  root.sendMessage("TakeDamage", damage, /*requireReceiver=*/false);
  if (activateRagdoll) root.sendMessage("ActivateRagdoll", {}, /*requireReceiver=*/false);
}

}  // namespace cm
