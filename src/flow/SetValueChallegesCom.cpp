// The keys carry the mission number without a separator, e.g. "TotalChallenges3".
#include "flow/SetValueChallegesCom.h"

#include <fmt/format.h>

#include <string_view>

#include "flow/ProfileStore.h"

namespace cm {
namespace {
// Polled every frame: the key is built on the stack, since it outgrows a string's inline storage.
std::int32_t ReadMissionCount(const char* prefix, int mission) {
  char key[48];
  const auto written = fmt::format_to_n(key, sizeof key, "{}{}", prefix, mission);
  return ProfileStore::ReadInt(std::string_view(key, std::min(written.size, sizeof key)));
}
}  // namespace

void SetValueChallegesCom::Describe(TypeBuilder<SetValueChallegesCom>&) {}

void SetValueChallegesCom::refresh() {
  if (Text* label = widget()) {
    const int mission = ProfileStore::ReadInt("MissionSelected");
    label->text = fmt::format("{}/{}", ReadMissionCount("CompletedChallenges", mission),
                              ReadMissionCount("TotalChallenges", mission));
  }
}

}  // namespace cm
