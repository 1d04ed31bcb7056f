// What the two people who must not be run over share: which hits count, and falling as a ragdoll.
#pragma once

#include "platform/core/fields.h"

namespace cm {

class SceneObject;
struct Collision;

namespace runover {

// The object of the body that hit, else of the collider.
SceneObject& Hitter(const Collision& collision);
// A hit by the player's car removes the person, puts the ragdoll in their place and loses the mission.
void Fall(SceneObject& person, const TemplateRef& ragdoll);

}  // namespace runover
}  // namespace cm
