// The car that arrived is remembered so the same one is let go, even if the player's car changed tag.
#include "missions/DatingPoint.h"

#include "missions/EncounterSteps.h"
#include "platform/core/engine.h"
#include "platform/media/mesh_renderer.h"
#include "platform/physics/collider.h"

namespace cm {

void DatingPoint::Describe(TypeBuilder<DatingPoint>& t) {
  t.field("blackImage", &DatingPoint::blackImage)
      .field("playerTalk", &DatingPoint::playerTalk)
      .field("imageTime", &DatingPoint::imageTime)
      .field("girlFriend", &DatingPoint::girlFriend)
      .field("previousPoint", &DatingPoint::previousPoint)
      .field("nextPoint", &DatingPoint::nextPoint)
      .field("previousPointMap", &DatingPoint::previousPointMap)
      .field("nextPointMap", &DatingPoint::nextPointMap)
      .field("canvas1", &DatingPoint::canvas1)
      .field("canvas2", &DatingPoint::canvas2)
      .operation("Restore", &DatingPoint::Restore);
}

// Puts the route in its state before the date, with the previous point and its map marker showing
// and the next pair hidden, then arms the trigger. Restore later swaps the two pairs.
void DatingPoint::start() {
  SetShown(previousPoint, true);
  SetShown(previousPointMap, true);
  SetShown(nextPoint, false);
  SetShown(nextPointMap, false);
  player = engine().findWithTag("Player");
  oneTime = true;
}

void DatingPoint::onTriggerEnter(Collider& other) { Enter(other.object()); }

// Starts the scene for the first vehicle to arrive and leaves the rest to Restore, which runs
// imageTime seconds later.
void DatingPoint::Enter(SceneObject& other) {
  if (!oneTime || !other.compareTag("Vehicle")) return;
  oneTime = false;
  // Restore takes no argument, so the car to release has to be kept here.
  vehicle = &other;
  if (MeshRenderer* renderer = object().getComponent<MeshRenderer>()) renderer->setEnabled(false);
  encounter::SetBool(blackImage, "Start", true);
  encounter::PlayOnce(*this, playerTalk);
  encounter::HoldCar(other, true);
  invoke("Restore", static_cast<float>(imageTime));
}

// Ends the scene while the screen is still dark: the markers are swapped before the fade is told
// to lift, and the car gets its controller and movement back through HoldCar.
void DatingPoint::Restore() {
  SetShown(girlFriend, false);
  SetShown(previousPoint, false);
  SetShown(previousPointMap, false);
  SetShown(nextPoint, true);
  SetShown(nextPointMap, true);
  encounter::SetBool(blackImage, "Start", false);
  // The reference is checked again because the car may have gone during the wait.
  if (SceneObject* car = vehicle.get()) encounter::HoldCar(*car, false);
  SetCanvasShown(canvas1, true);
}

}  // namespace cm
