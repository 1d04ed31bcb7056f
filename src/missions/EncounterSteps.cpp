// Shared story-encounter steps.
#include "missions/EncounterSteps.h"

#include "platform/core/component.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/vehicle_controller.h"
#include "platform/media/animator.h"
#include "platform/media/mesh_renderer.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui.h"

namespace cm::encounter {

// Looks for the animator on the object itself, not on its children or parents.
void SetBool(const Ref<SceneObject>& object, std::string_view parameter, bool value) {
  if (SceneObject* o = object.get())
    if (Animator* animator = o->getComponent<Animator>()) animator->setBool(parameter, value);
}

void PlayOnce(Component& owner, const AudioClip& clip) {
  if (clip.empty()) return;
  if (AudioSource* source = owner.object().getComponent<AudioSource>()) source->playOneShot(clip);
}

// Switches the source before asking whether it plays, so one that starts on being enabled is not
// started a second time.
void SetRinging(const Ref<SceneObject>& object, bool on) {
  SceneObject* o = object.get();
  if (!o) return;
  AudioSource* source = o->getComponent<AudioSource>();
  if (!source) return;
  source->setEnabled(on);
  // A source that does not play on being switched on would stay silent.
  if (on && !source->isPlaying()) source->play();
}

void HideTrigger(SceneObject& trigger) {
  if (MeshRenderer* renderer = trigger.getComponent<MeshRenderer>()) renderer->setEnabled(false);
  if (CapsuleCollider* capsule = trigger.getComponent<CapsuleCollider>()) capsule->setEnabled(false);
}

// Freezes or frees a car; callers pair a true with a later false, as DatingPoint does in Enter and
// Restore. The controller and the body are looked up separately, so a car with only one of them is
// still handled.
void HoldCar(SceneObject& car, bool held) {
  if (VehicleController* controller = car.getComponentInParent<VehicleController>())
    controller->setEnabled(!held);
  if (Rigidbody* body = car.getComponentInParent<Rigidbody>()) {
    // Letting go clears all constraints; any the body had before it was held are not brought back.
    body->setConstraints(held ? FreezeAll : ConstraintNone);
    // Frozen axes keep their speed in the body; a car let go must not leap off.
    if (held) {
      body->setVelocity(glm::vec3(0.0f));
      body->setAngularVelocity(glm::vec3(0.0f));
    }
  }
}

}  // namespace cm::encounter
