// A person who must not be run over: hit by the player's car, they fall as a ragdoll and the mission is
// lost.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"

namespace cm {

class Kil1stLevel : public Component {
 public:
  static void Describe(TypeBuilder<Kil1stLevel>& t);

  TemplateRef ragd;  // the ragdoll that takes the person's place

  void onCollisionEnter(const Collision& collision) override;
  // A body (its object) hitting the person.
  void Hit(SceneObject& other);

 private:
  bool hit = false;
};

}  // namespace cm
