// A contact hazard: the player touching it takes damage and may be knocked down.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class ObjectDamage : public Component {
 public:
  static void Describe(TypeBuilder<ObjectDamage>& t);

  int damage = 10;               // health taken per contact
  bool activateRagdoll = false;  // the contact also knocks the player down

  void onCollisionEnter(const Collision& collision) override;
  // A collider of that object touching the hazard; body is the object of its rigid body, or the same.
  void Touch(SceneObject& collider, SceneObject& body);
};

}  // namespace cm
