// The HUD stays out of reach until both lines have been spoken, so no button cuts the scene short.
#include "missions/DiscussionAnimation.h"

#include "missions/EncounterSteps.h"
#include "platform/media/mesh_renderer.h"
#include "platform/physics/collider.h"

namespace cm {

void DiscussionAnimation::Describe(TypeBuilder<DiscussionAnimation>& t) {
  t.field("playerTalking", &DiscussionAnimation::playerTalking)
      .field("manTalking", &DiscussionAnimation::manTalking)
      .field("talkingTime", &DiscussionAnimation::talkingTime)
      .field("talkingTime2", &DiscussionAnimation::talkingTime2)
      .field("canvas1", &DiscussionAnimation::canvas1)
      .field("canvas2", &DiscussionAnimation::canvas2)
      .field("mainCamera", &DiscussionAnimation::mainCamera)
      .field("animatedCamera", &DiscussionAnimation::animatedCamera)
      .field("player", &DiscussionAnimation::player)
      .field("manBag", &DiscussionAnimation::manBag)
      .field("playerBag", &DiscussionAnimation::playerBag)
      .field("previousPoint", &DiscussionAnimation::previousPoint)
      .field("nextPoint", &DiscussionAnimation::nextPoint)
      .field("lastPointActive", &DiscussionAnimation::lastPointActive)
      .operation("ManTalking", &DiscussionAnimation::ManTalking)
      .operation("RestoreThings", &DiscussionAnimation::RestoreThings);
}

void DiscussionAnimation::onTriggerEnter(Collider& other) { Enter(other.object()); }

// Opens the conversation for a player on foot, as a vehicle's tag does not match, and starts a
// chain of timed calls. With talkingTime 4 and talkingTime2 3, ManTalking runs 4 seconds after
// arrival and RestoreThings at 7.
void DiscussionAnimation::Enter(SceneObject& other) {
  if (!oneTime || !other.compareTag("Player")) return;
  oneTime = false;
  // Only the marker's renderer, and later its capsule, are switched off. The object itself stays,
  // because PlayOnce uses its audio source for both voice lines.
  if (MeshRenderer* renderer = object().getComponent<MeshRenderer>()) renderer->setEnabled(false);
  encounter::PlayOnce(*this, playerTalking);
  SetCanvasShown(canvas1, false);
  SetShown(canvas2, false);
  SetShown(mainCamera, false);
  SetShown(animatedCamera, true);
  invoke("ManTalking", talkingTime);
  SetShown(previousPoint, false);
  encounter::SetBool(player, "Talking", true);
  if (CapsuleCollider* capsule = object().getComponent<CapsuleCollider>()) capsule->setEnabled(false);
}

// Second link of the chain: the restore is queued from here, so its delay counts from the start of
// the contact's line, not from the player's arrival.
void DiscussionAnimation::ManTalking() {
  encounter::PlayOnce(*this, manTalking);
  invoke("RestoreThings", talkingTime2);
}

// Undoes Enter's changes to the cameras, both canvases and the "Talking" bool, each through the
// same helper that made them. The marker, its capsule and previousPoint stay off, and the bag
// changes hands by hiding one object and showing another.
void DiscussionAnimation::RestoreThings() {
  SetShown(mainCamera, true);
  SetShown(animatedCamera, false);
  SetShown(canvas2, true);
  SetCanvasShown(canvas1, true);
  SetShown(manBag, false);
  encounter::SetBool(player, "Talking", false);
  SetShown(playerBag, true);
  SetShown(nextPoint, true);
  SetShown(lastPointActive, true);
}

}  // namespace cm
