// The girlfriend, who must not be run over: hit by the player's car, she falls as a ragdoll and the
// mission is lost.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"

namespace cm {

class KillGirlFriend : public Component {
 public:
  static void Describe(TypeBuilder<KillGirlFriend>& t);

  TemplateRef ragdObject;  // the ragdoll that takes her place
  bool donKill = false;    // while true, hits are ignored; cleared when the scene starts

  void start() override;
  void onCollisionEnter(const Collision& collision) override;
  void Hit(SceneObject& other);

 private:
  bool hit = false;
};

}  // namespace cm
