// Bound to scene triggers and animation events; nothing in code calls it.
#include "missions/MissionPoints.h"

#include "missions/EncounterSteps.h"

namespace cm {

// Reveals the checkpoint and the half-way trigger together when armed. start arms it, showing them
// disarms it, and further calls do nothing until ActivatePoints arms it again.
void MissionPoints::Describe(TypeBuilder<MissionPoints>& t) {
  t.field("checkPoint", &MissionPoints::checkPoint)
      .field("halfLevelClear", &MissionPoints::halfLevelClear)
      .field("activePoints", &MissionPoints::activePoints)
      .operation("ActiveHalfLevelClear", &MissionPoints::ActiveHalfLevelClear)
      .operation("ActivatePoints", &MissionPoints::ActivatePoints);
}

void MissionPoints::start() {
  SetShown(checkPoint, false);
  activePoints = true;
}

void MissionPoints::ActiveHalfLevelClear() {
  if (!activePoints) return;
  activePoints = false;
  SetShown(checkPoint, true);
  SetShown(halfLevelClear, true);
}

// Only arms: whatever is already shown stays shown until something else hides it.
void MissionPoints::ActivatePoints() { activePoints = true; }

}  // namespace cm
