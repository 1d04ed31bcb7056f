// Only the player's car counts, and only at the armed checkpoint; a checkpoint fires once per arming.
#include "missions/CheckPointsCleared.h"

#include <fmt/format.h>

#include "missions/CheckPoints.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"

namespace cm {
namespace {

constexpr const char* finalCheckPoint = "EndPoint";

}  // namespace

void CheckPointsCleared::Describe(TypeBuilder<CheckPointsCleared>& t) {
  t.field("oneTime", &CheckPointsCleared::oneTime)
      .field("levelClearedCheckPoint", &CheckPointsCleared::levelClearedCheckPoint)
      .operation("EnterTagged", &CheckPointsCleared::EnterTagged);
}

void CheckPointsCleared::onTriggerEnter(Collider& other) { Enter(other.object()); }

void CheckPointsCleared::EnterTagged(const std::string& tag) {
  if (SceneObject* other = engine().findWithTag(tag)) Enter(*other);
}

void CheckPointsCleared::Enter(SceneObject& other) {
  Log::Write(other.tag());
  if (!oneTime || !other.compareTag("Vehicle")) return;
  // Disarmed first: a car with several colliders enters in one step more than once.
  oneTime = false;
  if (object().name() == finalCheckPoint) {
    if (SceneObject* cleared = levelClearedCheckPoint.get()) cleared->setActive(true);
    object().setActive(false);
    return;
  }
  if (CheckPoints* chain = object().getComponentInParent<CheckPoints>())
    chain->UpdateCheckPoint();
  else
    Log::Write(fmt::format("CheckPointsCleared {}: no CheckPoints above it", object().path()));
}

}  // namespace cm
