// Small steps the story encounters share beyond MissionObjects.h: animator bools, one-shot voice lines,
// ringing phones and holding a car in place. Each step on a missing piece does nothing.
#pragma once

#include <string_view>

#include "missions/MissionObjects.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/media/audio.h"

namespace cm {

class Component;

namespace encounter {

void SetBool(const Ref<SceneObject>& object, std::string_view parameter, bool value);
// Plays on the component's own audio source.
void PlayOnce(Component& owner, const AudioClip& clip);
// Switches the audio source on the object on (ringing from the start) or off.
void SetRinging(const Ref<SceneObject>& object, bool on);
// Switches the object's own mesh renderer and capsule collider off.
void HideTrigger(SceneObject& trigger);
// The vehicle controller on the car or its parents off and its rigid body fully frozen; or both back.
void HoldCar(SceneObject& car, bool held);

}  // namespace encounter
}  // namespace cm
