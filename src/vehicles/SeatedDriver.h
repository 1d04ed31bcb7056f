// What car and bike seats do alike with the driver they hold.
#pragma once

#include "platform/core/fields.h"

namespace cm {

class Engine;
class SceneObject;

// Marks a player driver: the vehicle is tagged "Vehicle" and `driving` set. While `driving`, the driver is
// held on the seat and the call returns true.
bool HoldDriverInSeat(SceneObject& vehicle, SceneObject& seated, bool& driving, SceneObject* seat);
// An evicted driver leaves as a copy of the ragdoll template where it stood.
void ThrowOutAsRagdoll(Engine& engine, SceneObject& seated, const TemplateRef& ragdoll);

}  // namespace cm
