// The intact building of the demolition mission: the third barrel blows it up.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class ClickOrTapToExplode : public Component {
 public:
  static void Describe(TypeBuilder<ClickOrTapToExplode>& t);

  Ref<SceneObject> fireExplosion;  // effects shown by the blast; keep them outside the building
  Ref<SceneObject> Fire;

  // Shows the effects, shatters the building and everything under it, and removes it.
  void CallExplosion();
};

}  // namespace cm
