// The tycoon mission's markers; the level-clear object stays hidden until the cash is taken.
#include "missions/Level12Manager.h"

#include "missions/MissionObjects.h"

namespace cm {

void Level12Manager::Describe(TypeBuilder<Level12Manager>& t) {
  t.field("previousPoint", &Level12Manager::previousPoint)
      .field("nextPoint", &Level12Manager::nextPoint)
      .field("levelClearPoint", &Level12Manager::levelClearPoint)
      .operation("level12UpdatePoint", &Level12Manager::level12UpdatePoint);
}

void Level12Manager::level12UpdatePoint() {
  SetShown(previousPoint, false);
  SetShown(nextPoint, true);
  SetShown(levelClearPoint, true);
}

}  // namespace cm
