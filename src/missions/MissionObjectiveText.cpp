// Missions without a row keep the text the designer wrote on the label.
#include "missions/MissionObjectiveText.h"

#include <array>

#include "flow/ProfileStore.h"

namespace cm {
namespace {

// Row k - 1 is mission k's objective.
constexpr std::array<const char*, 12> objectives{
    "Mission one Objective",   "Mission two Objective",    "Mission three Objective",
    "Mission four Objective",  "Mission five Objective",   "Mission six Objective",
    "Mission seven Objective", "Mission eight Objective",  "Mission nine Objective",
    "Mission ten Objective",   "Mission eleven Objective", "Mission twelve Objective"};

}  // namespace

void MissionObjectiveText::Describe(TypeBuilder<MissionObjectiveText>&) {}

void MissionObjectiveText::refresh() {
  const int mission = ProfileStore::ReadInt("MissionSelected");
  if (mission < 1 || mission > static_cast<int>(objectives.size())) return;
  const char* row = objectives[static_cast<std::size_t>(mission - 1)];
  // Runs every frame: leave the label alone when it already reads the row.
  if (Text* label = widget(); label && label->text != row) label->text = row;
}

}  // namespace cm
