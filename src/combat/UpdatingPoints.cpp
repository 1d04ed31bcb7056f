// Only the last walker in is remembered, so one that another replaced stays halted. Its pending resume
// is cancelled too: two resumes would both fall to the newcomer and skip one of its waypoints.
#include "combat/UpdatingPoints.h"

#include "combat/MovingOnTerrain.h"
#include "platform/core/engine.h"
#include "platform/media/animator.h"
#include "platform/physics/collider.h"

namespace cm {

namespace {
constexpr float haltTime = 2.0f;
}

void UpdatingPoints::Describe(TypeBuilder<UpdatingPoints>& t) {
  t.operation("StartWalkingAgain", &UpdatingPoints::StartWalkingAgain);
}

void UpdatingPoints::onTriggerEnter(Collider& other) { Enter(other.object()); }

void UpdatingPoints::Enter(SceneObject& other) {
  if (!other.compareTag("Human2")) return;
  if (Animator* animator = other.getComponentInParent<Animator>()) animator->setBool("Walk", false);
  objectSend = &other;
  cancelInvoke("StartWalkingAgain");
  invoke("StartWalkingAgain", haltTime);
}

void UpdatingPoints::StartWalkingAgain() {
  SceneObject* walker = objectSend.get();
  if (!walker) return;
  if (Animator* animator = walker->getComponentInParent<Animator>()) animator->setBool("Walk", true);
  if (MovingOnTerrain* mover = walker->getComponentInParent<MovingOnTerrain>()) mover->UpdatePosition();
}

}  // namespace cm
