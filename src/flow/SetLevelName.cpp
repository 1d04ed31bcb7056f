// Read once: the name belongs to the mission picked before the scene loaded.
#include "flow/SetLevelName.h"

#include "flow/ProfileStore.h"

namespace cm {

void SetLevelName::Describe(TypeBuilder<SetLevelName>&) {}

void SetLevelName::refresh() {
  if (Text* label = widget()) label->text = ProfileStore::ReadString("LevelName");
}

}  // namespace cm
