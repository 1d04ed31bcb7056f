// Read once: the objective belongs to the mission picked before the scene loaded.
#include "flow/SetMissionObjective.h"

#include "flow/ProfileStore.h"

namespace cm {

void SetMissionObjective::Describe(TypeBuilder<SetMissionObjective>&) {}

void SetMissionObjective::refresh() {
  if (Text* label = widget()) label->text = ProfileStore::ReadString("LevelObjective");
}

}  // namespace cm
