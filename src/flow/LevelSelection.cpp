// Mission selection: locks, pictures, labels and the stored selection.
#include "flow/LevelSelection.h"

#include <algorithm>

#include "flow/ProfileStore.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace cm {

// Runs the mission-selection screen from stored progress. On start it unlocks missions by
// "LevelsCleared", hooks up their buttons and settles which mission is open. Startup and button
// presses both go through MissionSelected, which stores the index and leaves one picture active.
// showMission also stores the name and objective, which the mission scene's labels read back from
// the profile.
void ButtonsTextures::DescribeRecord(FieldList<ButtonsTextures>& f) {
  f.field("myBtn", &ButtonsTextures::myBtn)
      .field("GraphicsImage", &ButtonsTextures::GraphicsImage)
      .field("LockTexture", &ButtonsTextures::LockTexture)
      .field("LevelName", &ButtonsTextures::LevelName)
      .field("MissionObjective", &ButtonsTextures::MissionObjective);
}

void LevelSelection::Describe(TypeBuilder<LevelSelection>& t) {
  t.field("Level_Name", &LevelSelection::Level_Name)
      .field("Level_Objective", &LevelSelection::Level_Objective)
      .field("Buttons_Textures", &LevelSelection::Buttons_Textures)
      .operation("MissionSelected", &LevelSelection::MissionSelected)
      .operation("InitializeStarsandTicks", &LevelSelection::InitializeStarsandTicks);
}

namespace {
void SetActive(const Ref<SceneObject>& object, bool active) {
  if (SceneObject* o = object.get()) o->setActive(active);
}
}  // namespace

// Hides no other picture; callers switch the rest off themselves.
void LevelSelection::showMission(const ButtonsTextures& mission) {
  SetActive(mission.GraphicsImage, true);
  if (Text* name = Level_Name.get()) name->text = mission.LevelName;
  if (Text* objective = Level_Objective.get()) objective->text = mission.MissionObjective;
  ProfileStore::WriteString("LevelName", mission.LevelName);
  ProfileStore::WriteString("LevelObjective", mission.MissionObjective);
}

void LevelSelection::start() {
  if (!Buttons_Textures.empty()) showMission(Buttons_Textures.front());
  for (std::size_t i = 1; i < Buttons_Textures.size(); ++i)
    SetActive(Buttons_Textures[i].GraphicsImage, false);

  const int cleared = ProfileStore::ReadInt("LevelsCleared");
  for (std::size_t i = 0; i < Buttons_Textures.size(); ++i) {
    const ButtonsTextures& mission = Buttons_Textures[i];
    const int index = static_cast<int>(i);
    // Progress counts cleared missions while indices start at 0, so the next mission is open too:
    // with 2 cleared, indices 0, 1 and 2 unlock.
    if (cleared >= index) {
      SetActive(mission.LockTexture, false);
      if (SceneObject* button = mission.myBtn.get())
        if (Button* b = button->getComponent<Button>()) {
          // The listener holds a Ref and checks it on each press, so a press after this component
          // is gone does nothing.
          Ref<LevelSelection> self(this);
          b->addListener([self, index] {
            if (LevelSelection* s = self.get()) s->MissionSelected(index);
          });
        }
    } else {
      SetActive(mission.LockTexture, true);
    }
  }
  const int stored = ProfileStore::ReadInt("MissionSelected");
  Log::Write(std::to_string(stored));
  // Writes the corrected index back, replacing a stored one that is locked or out of range.
  MissionSelected(OpeningMission(stored, cleared, static_cast<int>(Buttons_Textures.size())));
}

int LevelSelection::OpeningMission(int stored, int cleared, int missions) {
  // Must come before the clamp, whose upper bound would be -1 with no missions.
  if (missions <= 0) return stored;
  if (stored >= 0 && stored < missions && stored <= cleared) return stored;
  // With 10 missions, stored 5 and cleared 2 opens 2; stored 12 and cleared 15 opens 9.
  return std::clamp(cleared, 0, missions - 1);
}

// An index matching no entry is still stored; every picture goes dark and the labels keep their
// text.
void LevelSelection::MissionSelected(int k) {
  ProfileStore::WriteInt("MissionSelected", k);
  for (std::size_t i = 0; i < Buttons_Textures.size(); ++i) {
    if (static_cast<int>(i) == k)
      showMission(Buttons_Textures[i]);
    else
      SetActive(Buttons_Textures[i].GraphicsImage, false);
  }
}

void LevelSelection::InitializeStarsandTicks() {
  // Counting up through every index would end on the same value; one write gets there without a commit
  // per mission (and without overflowing on a huge stored progress).
  const int cleared = ProfileStore::ReadInt("LevelsCleared");
  // Not limited to the mission count here; start does that through OpeningMission.
  if (cleared >= 0) ProfileStore::WriteInt("MissionSelected", cleared);
}

}  // namespace cm
