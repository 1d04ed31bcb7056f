// The front end: panels, the main menu's operations, mission selection and loading bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flow/LevelSelection.h"
#include "flow/LoadingPercentage.h"
#include "flow/Menu.h"
#include "flow/MenuManger.h"
#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/media/audio.h"
#include "support/harness.h"

namespace cm {
namespace {

// A menu scene in miniature: three panels, a loading overlay and a selection screen of three missions.
constexpr const char* menuScene = R"({
  "defines": {"panel": {
    "parameters": [{"name": "isOpen", "type": "bool"}],
    "layers": [{"name": "Base", "defaultState": "Closed",
      "states": [{"name": "Closed"}, {"name": "Opening", "length": 0.25, "loop": false}, {"name": "Open"}, {"name": "Closing", "length": 0.25, "loop": false}],
      "transitions": [
        {"from": "Closed", "to": "Opening", "conditions": [{"parameter": "isOpen", "mode": "If"}]},
        {"from": "Opening", "to": "Open", "exitTime": 1},
        {"from": "Open", "to": "Closing", "conditions": [{"parameter": "isOpen", "mode": "IfNot"}]},
        {"from": "Closing", "to": "Closed", "exitTime": 1}]}]}},
  "objects": [
    {"id": "manager", "name": "MenuManager", "components": [{"type": "MenuManger",
      "Menus": ["p0", "p1", "p2", "p3"], "Loading": "loading", "CurrentMenu": "p0", "SoundImage": "sound", "MusicImg": "music"}]},
    {"id": "p0", "name": "P0", "components": [{"type": "CanvasGroup"}, {"type": "Animator", "updateMode": "UnscaledTime", "controller": {"$use": "panel"}}, {"type": "Menu"}]},
    {"id": "p1", "name": "P1", "components": [{"type": "CanvasGroup"}, {"type": "Animator", "updateMode": "UnscaledTime", "controller": {"$use": "panel"}}, {"type": "Menu"}]},
    {"id": "p2", "name": "P2", "components": [{"type": "CanvasGroup"}, {"type": "Animator", "updateMode": "UnscaledTime", "controller": {"$use": "panel"}}, {"type": "Menu"}]},
    {"id": "p3", "name": "P3", "components": [{"type": "CanvasGroup"}, {"type": "Animator", "updateMode": "UnscaledTime", "controller": {"$use": "panel"}}, {"type": "Menu"}]},
    {"id": "loading", "name": "Loading", "components": [{"type": "CanvasGroup"}, {"type": "Animator", "controller": {"$use": "panel"}}, {"type": "Menu"}]},
    {"id": "sound", "name": "Sound", "components": [{"type": "Image"}]},
    {"id": "music", "name": "Music", "components": [{"type": "Image"}]},
    {"name": "Bar", "components": [{"type": "Image"}, {"type": "LoadingPercentage", "_MyText": "percent"}]},
    {"id": "percent", "name": "Percent", "components": [{"type": "Text", "text": "?"}]},
    {"id": "name", "name": "Name", "components": [{"type": "Text"}]},
    {"id": "objective", "name": "Objective", "components": [{"type": "Text"}]},
    {"name": "Selection", "components": [{"type": "LevelSelection", "Level_Name": "name", "Level_Objective": "objective",
      "Buttons_Textures": [
        {"myBtn": "b0", "GraphicsImage": "g0", "LockTexture": "l0", "LevelName": "One", "MissionObjective": "Do one"},
        {"myBtn": "b1", "GraphicsImage": "g1", "LockTexture": "l1", "LevelName": "Two", "MissionObjective": "Do two"},
        {"myBtn": "b2", "GraphicsImage": "g2", "LockTexture": "l2", "LevelName": "Three", "MissionObjective": "Do three"}]}]},
    {"id": "b0", "name": "B0", "components": [{"type": "Button"}]}, {"id": "g0", "name": "G0"}, {"id": "l0", "name": "L0"},
    {"id": "b1", "name": "B1", "components": [{"type": "Button"}]}, {"id": "g1", "name": "G1"}, {"id": "l1", "name": "L1"},
    {"id": "b2", "name": "B2", "components": [{"type": "Button"}]}, {"id": "g2", "name": "G2"}, {"id": "l2", "name": "L2"}
  ]})";

// Unlike a helper that also runs a frame, load() here only builds the scene. Tests run frames(1)
// themselves when they want the components started, which leaves room to change state before or
// after that point.
class FrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every scene but the menu is empty: a load that runs to its end has somewhere to switch to.
    const std::string empty = world.writeFile("empty.json", R"({"objects": []})");
    std::vector<SceneEntry> scenes{{"Consent", empty}, {"Splash", empty}, {"Menu", empty}};
    // A scene's position in this list is its build index. The three scenes above take 0 to 2, so
    // "Level3" lands on index 3 and the numbers in the names match the indices up to 15.
    for (int i = 3; i <= 15; ++i) scenes.push_back({"Level" + std::to_string(i), empty});
    scenes.push_back({"WeaponStore", empty});
    world.setBuildList(scenes);
  }
  // Finds the manager again for the scene just loaded; until this runs the pointer is null.
  void load() {
    world.loadText(menuScene, "menu.json");
    manager = engine.findObjectOfType<MenuManger>();
  }
  void frames(int n) { world.frames(n); }
  Menu* panel(const char* name) { return engine.find(name)->getComponent<Menu>(); }
  CanvasGroup* group(const char* name) { return engine.find(name)->getComponent<CanvasGroup>(); }
  // Answers false for a path that finds nothing as well as for an object that is switched off. It
  // reads the object's own switch, not that of its parents.
  bool active(const char* name) {
    SceneObject* o = engine.findByPath(name, true);
    return o && o->activeSelf();
  }
  // The object must exist in the active scene and carry a Text, as neither lookup is checked.
  std::string text(const char* name) { return engine.find(name)->getComponent<Text>()->text; }

  // Members are initialised in the order they are declared, so the world has to stay above the
  // engine and log references that are taken from it.
  TestWorld world{{.game = true}};
  Engine& engine = world.engine();
  MenuManger* manager = nullptr;
  LogCapture& log = world.log();
};

TEST_F(FrontEndTest, PanelTakesTouchesOnlyOnceItsAnimatorIsOpen) {
  load();
  frames(1);
  EXPECT_TRUE(panel("P0")->isOpen());
  // The flag is already up, but touches follow the animator's state and not the flag.
  EXPECT_FALSE(group("P0")->interactable);  // still opening
  // Thirty frames of a sixtieth are half a second, past the quarter second that Opening lasts.
  frames(30);
  EXPECT_TRUE(group("P0")->interactable);
  EXPECT_TRUE(group("P0")->blocksRaycasts);
  // Closing stops touches as soon as the animator leaves "Open".
  manager->LoadMenubyIndex(1);
  frames(2);
  EXPECT_FALSE(group("P0")->interactable);
  EXPECT_FALSE(group("P0")->blocksRaycasts);
  // The panels run on real time, so they open while the game is paused.
  engine.time().timeScale = 1e-5f;
  // At this time scale half a real second is only 5e-6 of game time. An animator on game time
  // would still be in Opening after these frames.
  frames(30);
  EXPECT_TRUE(group("P1")->interactable);
}

// What the panel's clips would show: a closed panel is not seen, an opening one fades in over its state.
TEST_F(FrontEndTest, APanelIsSeenOnlyWhileItOpensOrIsOpen) {
  load();
  frames(1);
  EXPECT_FLOAT_EQ(group("P1")->alpha, 0.0f) << "closed";
  // The exact value depends on how far the fade got in the first frame, so the test only demands
  // that it is not yet complete.
  const float opening = group("P0")->alpha;
  EXPECT_GE(opening, 0.0f);
  EXPECT_LT(opening, 1.0f);
  frames(30);
  EXPECT_FLOAT_EQ(group("P0")->alpha, 1.0f) << "open";
  manager->LoadMenubyIndex(1);
  frames(6);  // a quarter-second close, a tenth of a second in
  EXPECT_LT(group("P0")->alpha, 1.0f) << "closing";
  EXPECT_GT(group("P0")->alpha, 0.0f) << "closing";
  frames(30);
  EXPECT_FLOAT_EQ(group("P0")->alpha, 0.0f) << "closed again";
  EXPECT_FLOAT_EQ(group("P1")->alpha, 1.0f);
}

TEST_F(FrontEndTest, StartResetsTimeScaleAndOpensTheCurrentMenu) {
  // Set before the load, so that the manager's start is what has to undo it.
  engine.time().timeScale = 1e-5f;
  load();
  frames(1);
  EXPECT_FLOAT_EQ(engine.time().timeScale, 1.0f);
  EXPECT_TRUE(panel("P0")->isOpen());
  EXPECT_FALSE(panel("P1")->isOpen());
}

TEST_F(FrontEndTest, PanelSwitchingAndTheNativeAdOfPanelThree) {
  load();
  frames(1);
  manager->LoadMenubyIndex(3);
  EXPECT_TRUE(panel("P3")->isOpen());
  EXPECT_FALSE(panel("P0")->isOpen());
  ASSERT_FALSE(engine.host().calls().empty());
  // Opening panel 3 also asks the host for native ad "101". The count taken below shows that panel
  // 1 and an index outside the list ask for nothing.
  EXPECT_EQ(engine.host().calls().back(), (HostCall{"ADShowNative", "101"}));
  const auto callsBefore = engine.host().calls().size();
  manager->LoadMenubyIndex(1);
  manager->LoadMenubyIndex(7);  // no such panel: nothing changes
  EXPECT_TRUE(panel("P1")->isOpen());
  EXPECT_EQ(engine.host().calls().size(), callsBefore);

  manager->CurrentMenu = panel("P1");
  // Showothermenu opens a panel on top and leaves the current one open. P2 then becomes the
  // current panel, which is why the ShowMenu that follows closes P2.
  manager->Showothermenu(panel("P2"));
  EXPECT_TRUE(panel("P1")->isOpen());
  EXPECT_TRUE(panel("P2")->isOpen());
  manager->ShowMenu(panel("P0"));
  EXPECT_FALSE(panel("P2")->isOpen());
  EXPECT_TRUE(panel("P0")->isOpen());
  // ShowMenu needs a current panel to switch from. Without one it returns without opening the
  // panel it was given.
  manager->CurrentMenu = nullptr;
  manager->ShowMenu(panel("P3"));  // no current panel: ignored
  EXPECT_FALSE(panel("P3")->isOpen());
}

TEST_F(FrontEndTest, SoundAndMusicSwitchesAndTheirIcons) {
  load();
  frames(1);
  EXPECT_FLOAT_EQ(AudioListener::volume, 1.0f);
  // The switch works through the profile: a stored 1 means muted. The frame that follows lets the
  // volume and the icon's alpha, 0.4 for off and 1 for on, catch up before they are checked.
  manager->Sound();
  frames(1);
  EXPECT_EQ(ProfileStore::ReadInt("vol"), 1);
  EXPECT_FLOAT_EQ(AudioListener::volume, 0.0f);
  EXPECT_FLOAT_EQ(engine.find("Sound")->getComponent<Image>()->color.a, 0.4f);
  manager->Sound();
  frames(1);
  EXPECT_FLOAT_EQ(AudioListener::volume, 1.0f);
  EXPECT_FLOAT_EQ(engine.find("Sound")->getComponent<Image>()->color.a, 1.0f);
  // An unknown stored value is never toggled and leaves the icon as it was.
  ProfileStore::WriteInt("vol", 2);
  manager->Sound();
  frames(1);
  EXPECT_EQ(ProfileStore::ReadInt("vol"), 2);
  EXPECT_FLOAT_EQ(engine.find("Sound")->getComponent<Image>()->color.a, 1.0f);
  // Music keeps its own key in the profile, so it toggles normally while "vol" still holds the
  // unknown 2.
  manager->Music();
  frames(1);
  EXPECT_EQ(ProfileStore::ReadInt("Music"), 1);
  EXPECT_FLOAT_EQ(engine.find("Music")->getComponent<Image>()->color.a, 0.4f);
}

TEST_F(FrontEndTest, RewardClearAndWeaponStore) {
  load();
  frames(1);
  // The reward is added to a profile without cash, hence exactly 1000.
  manager->Video_CallBack();
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 1000);
  manager->ClearSaveOk();
  // Clearing removes the entries rather than writing zeros, as the empty database below shows. A
  // key that is absent reads as 0.
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 0);
  EXPECT_TRUE(ProfileStore::Database().entries().empty());
  manager->WeaponStore();
  const auto& calls = engine.host().calls();
  // The size is unsigned, so with fewer than two calls size() - 2 would wrap round to a huge
  // index. The two requests must also come in this order, native ad first.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], (HostCall{"ADShowNative", "102"}));
  EXPECT_EQ(calls.back(), (HostCall{"TestADInterstitial", ""}));
}

TEST_F(FrontEndTest, SelectionUnlocksUpToProgressAndStoresTheChoice) {
  struct Case {
    // Clearing n missions unlocks missions 0 to n. With one cleared, missions 0 and 1 are open and
    // only mission 2 keeps its lock.
    int cleared;
    std::vector<bool> locked;
  };
  for (const Case& c :
       {Case{0, {false, true, true}}, Case{2, {false, false, false}}, Case{1, {false, false, true}}}) {
    // Each case needs a new world for its fresh profile. The case before the last stores mission
    // 2; if that carried over, the last one would open on mission 1 and not on 0. The cleared
    // count is written before the scene loads, so the selection screen finds it at its start.
    TestWorld fresh{{.game = true}};
    ProfileStore::WriteInt("LevelsCleared", c.cleared);
    fresh.loadText(menuScene, "menu.json");
    fresh.frames(1);
    for (int i = 0; i < 3; ++i) {
      const std::string lock = "L" + std::to_string(i);
      EXPECT_EQ(fresh->findByPath(lock, true)->activeSelf(), c.locked[static_cast<std::size_t>(i)])
          << "cleared " << c.cleared << " mission " << i;
    }
    // A locked button does nothing; an unlocked one selects its mission.
    fresh->find("B2")->getComponent<Button>()->click();
    // Mission 2 needs two cleared missions. With fewer, the click changes nothing and the choice
    // stays on 0, where the screen opened.
    EXPECT_EQ(ProfileStore::ReadInt("MissionSelected"), c.cleared >= 2 ? 2 : 0);
  }
}

// Play starts what the screen shows, and what it shows is never locked, whatever the profile holds.
TEST_F(FrontEndTest, TheScreenOpensOnTheStoredMissionOnlyWhenItIsUnlocked) {
  // `opens` is the stored mission if it exists and is unlocked, otherwise the highest unlocked
  // one, which cannot pass the last index, 2. One cleared with 2 stored opens 1; three cleared
  // with 3 stored opens 2; one cleared with -4 stored opens 1.
  struct Case {
    const char* what;
    int cleared, stored, opens;
  } cases[] = {
      {"the stored mission, unlocked", 2, 1, 1},
      {"back from the weapon store with one mission cleared", 1, 2, 1},
      {"a fresh profile", 0, 0, 0},
      {"past the last mission after clearing them all", 3, 3, 2},
      {"a stored value no mission has", 1, -4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorld fresh{{.game = true}};
    ProfileStore::WriteInt("LevelsCleared", c.cleared);
    ProfileStore::WriteInt("MissionSelected", c.stored);
    fresh.loadText(menuScene, "menu.json");
    fresh.frames(1);
    // The corrected choice is written back to the profile. StartMission reads it from there, so it
    // loads the mission on the screen.
    EXPECT_EQ(ProfileStore::ReadInt("MissionSelected"), c.opens);
    const std::string names[] = {"One", "Two", "Three"};
    EXPECT_EQ(fresh->find("Name")->getComponent<Text>()->text, names[c.opens]);
    EXPECT_EQ(ProfileStore::ReadString("LevelName"), names[c.opens]);
    // Exactly one mission picture is on; those of the other two must be off.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(fresh->findByPath("G" + std::to_string(i), true)->activeSelf(), i == c.opens) << i;
  }
}

TEST_F(FrontEndTest, MissionSelectedShowsOneMissionAndOutOfRangeHidesAll) {
  // Two cleared missions unlock all three, so no lock interferes with the choices below.
  ProfileStore::WriteInt("LevelsCleared", 2);
  load();
  frames(1);
  auto* selection = engine.findObjectOfType<LevelSelection>();
  selection->MissionSelected(1);
  EXPECT_EQ(ProfileStore::ReadInt("MissionSelected"), 1);
  EXPECT_EQ(ProfileStore::ReadString("LevelName"), "Two");
  EXPECT_EQ(ProfileStore::ReadString("LevelObjective"), "Do two");
  EXPECT_EQ(text("Name"), "Two");
  EXPECT_TRUE(active("G1"));
  EXPECT_FALSE(active("G0"));
  // An index past the end switches the pictures off but leaves the name on the screen and in the
  // profile as they were, since there is no entry to copy from.
  selection->MissionSelected(3);  // past the last mission
  EXPECT_FALSE(active("G0") || active("G1") || active("G2"));
  EXPECT_EQ(text("Name"), "Two");
  EXPECT_EQ(ProfileStore::ReadString("LevelName"), "Two");
  // Brings the selection back into range, on the last mission, which two clears have unlocked.
  selection->InitializeStarsandTicks();
  EXPECT_EQ(ProfileStore::ReadInt("MissionSelected"), 2);
}

TEST_F(FrontEndTest, PlayLoadsTheSelectedMissionNextFrameWithRisingProgress) {
  load();
  frames(1);
  // Written straight to the profile after the screen has started, so StartMission must read the
  // stored choice at the moment it is called.
  ProfileStore::WriteInt("MissionSelected", 1);
  EXPECT_EQ(text("Percent"), "0%");
  manager->StartMission();
  EXPECT_EQ(engine.host().calls().back(), (HostCall{"ADShowNative", "102"}));
  EXPECT_FALSE(panel("Loading")->isOpen());  // LoadLevel waits for the next frame
  frames(1);
  EXPECT_TRUE(panel("Loading")->isOpen());
  // The load is created by the frame above, so it is checked before anything is read through it.
  ASSERT_TRUE(MenuManger::async2);
  // Missions begin at build index 3, so mission 1 is scene 4.
  EXPECT_EQ(MenuManger::async2->buildIndex(), 4);
  // The label is read in every frame of the load, up to the frame that switches away from the menu.
  std::vector<int> seen;
  // The label belongs to the menu scene and is gone after the switch. It is therefore read before
  // each frame, and the loop ends as soon as that frame has completed the load. The limit of 600
  // frames, ten seconds, turns a load that hangs into a failure.
  while (!MenuManger::async2->isDone()) {
    ASSERT_LT(seen.size(), 600u) << "the load never finished";
    const std::string label = text("Percent");
    ASSERT_TRUE(label.ends_with("%")) << label;
    seen.push_back(std::stoi(label));
    frames(1);
  }
  EXPECT_EQ(world.activeScene(), 4);
  ASSERT_GE(seen.size(), 3u);
  // Sorted allows the same percentage in several frames, so the check below adds that it rose at
  // all.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_LT(seen.front(), seen.back());
  EXPECT_GT(seen.back(), 0);
  // The switch comes before the label reaches 90, so the menu does not show a finished load.
  EXPECT_LT(seen.back(), 90);
}

}  // namespace
}  // namespace cm
