// The keys carry the mission number without a separator, e.g. "TotalChallenges3".
#include "flow/SetValueChallegesCom.h"

#include <fmt/format.h>

#include "flow/ProfileStore.h"

namespace cm {

void SetValueChallegesCom::Describe(TypeBuilder<SetValueChallegesCom>&) {}

void SetValueChallegesCom::refresh() {
  if (Text* label = widget()) {
    const int mission = ProfileStore::ReadInt("MissionSelected");
    label->text = fmt::format("{}/{}", ProfileStore::ReadInt(fmt::format("CompletedChallenges{}", mission)),
                              ProfileStore::ReadInt(fmt::format("TotalChallenges{}", mission)));
  }
}

}  // namespace cm
