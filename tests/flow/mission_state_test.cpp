// The in-mission front end: the state controller's precedence, rewards, pause and ad flags, the panel
// buttons and the loading overlay that leaves the mission.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "flow/GameManager.h"
#include "flow/ProfileStore.h"
#include "flow/ResetScene.h"
#include "flow/SoundEffects.h"
#include "flow/gamplaymanager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/media/audio.h"
#include "support/harness.h"

namespace cm {
namespace {

// A mission in miniature: the controller, the menu switcher, a HUD with the controls panel and its pause
// button, and the three end panels plus the loading overlay on a canvas drawn on top.
constexpr const char* missionScene = R"({
  "defines": {
    "panel": {
      "parameters": [{"name": "isOpen", "type": "bool"}],
      "layers": [{"name": "Base", "defaultState": "Closed",
        "states": [{"name": "Closed"}, {"name": "Opening", "length": 0.25, "loop": false}, {"name": "Open"}, {"name": "Closing", "length": 0.25, "loop": false}],
        "transitions": [
          {"from": "Closed", "to": "Opening", "conditions": [{"parameter": "isOpen", "mode": "If"}]},
          {"from": "Opening", "to": "Open", "exitTime": 1},
          {"from": "Open", "to": "Closing", "conditions": [{"parameter": "isOpen", "mode": "IfNot"}]},
          {"from": "Closing", "to": "Closed", "exitTime": 1}]}]}
  },
  "objects": [
    {"name": "GameManager", "components": [
      {"type": "GameManager", "Levelclear_menu": "cleared", "Pause_Menu": "pause", "GameOver_Menu": "over",
       "gameplaymenu": "controls", "Manager": "manager", "canvasMain": "hud"},
      {"type": "AudioSource", "playOnAwake": false},
      {"type": "SoundEffects", "missionComplete": {"name": "over", "length": 1}}]},
    {"id": "manager", "name": "Manager", "components": [{"type": "gamplaymanager",
      "CurrentMenu": "controls", "gamplaymenu": "controls", "loadingmenu": "loading", "canvasMain": "hud"}]},
    {"name": "Player", "tag": "Player", "components": [
      {"type": "AudioSource", "playOnAwake": false},
      {"type": "SoundEffects", "missionComplete": {"name": "win", "length": 1}}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}], "children": [
      {"id": "hud", "name": "HUD", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "CanvasGroup"}], "children": [
        {"id": "controls", "name": "Controls", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "CanvasGroup"},
          {"type": "Animator", "updateMode": "UnscaledTime", "controller": {"$use": "panel"}}, {"type": "Menu"}], "children": [
          {"name": "PauseButton", "components": [{"type": "RectTransform", "anchoredPosition": [500, 250], "sizeDelta": [80, 80]},
            {"type": "Image"}, {"type": "Button", "onClick": [{"target": "GameManager", "component": "GameManager", "operation": "gamepause"}]}]}]}]}]},
    {"name": "Panels", "components": [{"type": "Canvas", "sortOrder": 1}, {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}], "children": [
      {"id": "cleared", "name": "Cleared", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image"},
        {"type": "CanvasGroup", "interactable": false, "blocksRaycasts": false},
        {"type": "Animator", "updateMode": "UnscaledTime", "controller": {"$use": "panel"}}, {"type": "Menu"}]},
      {"id": "over", "name": "Over", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image"},
        {"type": "CanvasGroup", "interactable": false, "blocksRaycasts": false},
        {"type": "Animator", "updateMode": "UnscaledTime", "controller": {"$use": "panel"}}, {"type": "Menu"}]},
      {"id": "pause", "name": "Pause", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image"},
        {"type": "CanvasGroup", "interactable": false, "blocksRaycasts": false},
        {"type": "Animator", "updateMode": "UnscaledTime", "controller": {"$use": "panel"}}, {"type": "Menu"}], "children": [
        {"name": "ResumeButton", "components": [{"type": "RectTransform", "sizeDelta": [200, 60]}, {"type": "Image"},
          {"type": "Button", "onClick": [{"target": "manager", "component": "gamplaymanager", "operation": "Resume", "argument": {"object": "pause"}}]}]}]},
      {"id": "loading", "name": "Loading", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "CanvasGroup", "interactable": false, "blocksRaycasts": false},
        {"type": "Animator", "updateMode": "UnscaledTime", "controller": {"$use": "panel"}}, {"type": "Menu"}], "children": [
        {"name": "Bar", "components": [{"type": "Image", "fillAmount": 0}, {"type": "LoadingPercentage2", "_MyText": "percent"}]},
        {"id": "percent", "name": "Percent", "components": [{"type": "Text", "text": "?"}]}]}]},
    {"name": "Reset", "components": [{"type": "ResetScene"}]}
  ]})";

// The three scenes ahead of the missions shift the numbering: mission 1 is at build index 3 and +
// 1 gives the next mission. The index also matches the number in the scene name.
constexpr int Mission2 = 5;  // build index of mission 2, "Level5"

// Tests drive the mission through the static GameManager flags, the back key, taps or named
// operations, run some frames, then read the panels, profile, sounds and host calls. Those flags
// live outside the world, so scene start has to put them back.
class MissionStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The volume is static too, and a test that ends paused leaves it at 0.
    AudioListener::volume = 1.0f;
    const std::string mission = world.writeFile("mission.json", missionScene);
    const std::string empty = world.writeFile("empty.json", R"({"objects": []})");
    // Order matters here, since scenes are addressed by position: index 0 is where ResetScene
    // leads and index 2 is where Mainmenu leads.
    scenes_ = {{"Consent", empty}, {"Splash", empty}, {"Menu", empty}};
    // Every level shares one mission file, so tests tell levels apart by build index and not by
    // content.
    for (int i = 3; i <= 15; ++i) scenes_.push_back({"Level" + std::to_string(i), mission});
  }

  // A fresh process' view of the mission at that build index, one frame in.
  void boot(int buildIndex = Mission2) {
    // The restart comes first so that the build list and the scene go into the new run;
    // switchScene then takes its index from the list just set. Host calls and clip plays are
    // counted afresh after it, which lets looped cases expect the same counts each time, but the
    // profile stays unless FreshProfile is called.
    world.restart();
    world.setBuildList(scenes_);
    world.switchScene(buildIndex);
    frames(1);
  }
  void frames(int n) { world.frames(n); }
  void tap(const char* path) { world.tap(path); }
  // Returns null when the path is absent, so callers that dereference it directly need the mission
  // scene to be active.
  SceneObject* object(const char* path) { return world.object(path); }
  // A scene switched away under a test fails it here instead of crashing it.
  SceneObject* present(const char* path) {
    // ADD_FAILURE records the failure and carries on, so callers still have to handle the null
    // that is returned.
    SceneObject* found = object(path);
    if (!found) ADD_FAILURE() << path << " is not in scene " << world.activeSceneName();
    return found;
  }
  // Reports the menu's own open flag, which changes as soon as the panel is told to open. The
  // opening animation may still be running; touchable tells when input is accepted. A missing
  // panel reads as closed but has already failed the test.
  bool open(const char* path) {
    SceneObject* panel = present(path);
    return panel && panel->getComponent<Menu>()->isOpen();
  }
  bool touchable(const char* path) {
    SceneObject* group = present(path);
    return group && group->getComponent<CanvasGroup>()->interactable;
  }
  // The fallback text keeps the polling loop running after a missing label has been reported.
  std::string percent() {
    SceneObject* label = present("Panels/Loading/Percent");
    return label ? label->getComponent<Text>()->text : "(no label)";
  }
  CanvasGroup& hud() { return *object("Canvas/HUD")->getComponent<CanvasGroup>(); }
  // Looked up on each call because a scene load replaces the object; a reference kept across a
  // load would dangle.
  gamplaymanager& manager() { return *world->findObjectOfType<gamplaymanager>(); }
  int hostCalls(const char* method, const char* argument) { return world.hostCalls(method, argument); }
  int plays(const char* clip) { return world->system<AudioSystem>()->countPlays(clip); }
  // How many of the two pause ad flags read 1.
  int adFlags() {
    // A sum of 1 means exactly one flag was picked. Which one is left open, so tests do not depend
    // on the choice between them.
    return ProfileStore::ReadInt("adss_pause") + ProfileStore::ReadInt("ShowAdmobInterstitial");
  }
  void clearAdFlags() {
    ProfileStore::WriteInt("adss_pause", 0);
    ProfileStore::WriteInt("ShowAdmobInterstitial", 0);
  }

  TestWorld world{{.game = true}};
  // Bound to world's log, so it has to be declared after world.
  LogCapture& log = world.log();

 private:
  // Kept for the whole test because each boot installs the list again.
  std::vector<SceneEntry> scenes_;
};

TEST_F(MissionStateTest, SceneStartResetsFlagsAdFlagsAndTimeScale) {
  // Every flag starts at the opposite of its expected value, so a reset that was skipped shows up
  // as a failure.
  GameManager::GameOver = GameManager::LevelCleared = GameManager::GamePaused = true;
  GameManager::PauseOnce = false;
  ProfileStore::WriteInt("adss_gameover", 1);
  ProfileStore::WriteInt("ShowAdmobInterstitial", 1);
  world.restart();
  // Set after the restart and before the switch, so that the scene's own start has to bring the
  // scale back to 1.
  world->time().timeScale = 0.5f;
  // A list of one entry puts a mission at index 0, so these resets do not depend on boot or its
  // scene order.
  world.setBuildList({{"Level3", world.writeFile("m.json", missionScene)}});
  world.switchScene(0);
  frames(1);
  EXPECT_FALSE(GameManager::GameOver || GameManager::LevelCleared || GameManager::GamePaused);
  EXPECT_TRUE(GameManager::PauseOnce);
  EXPECT_FLOAT_EQ(world->time().timeScale, 1.0f);
  EXPECT_EQ(ProfileStore::ReadInt("adss_gameover"), 0);
  EXPECT_EQ(ProfileStore::ReadInt("ShowAdmobInterstitial"), 0);
  EXPECT_FALSE(open("Panels/Loading"));
  EXPECT_TRUE(open("Canvas/HUD/Controls"));
  EXPECT_FALSE(open("Panels/Over") || open("Panels/Cleared") || open("Panels/Pause"));
}

TEST_F(MissionStateTest, ClearingPaysAndUnlocksTheNextMissionWithoutLoweringProgress) {
  // The reward is 200, so 50 becomes 250, while top - 100 would overflow and has to stop at top.
  // Progress is the larger of the stored value and this mission's 3: a stored 0 rises to 3, and a
  // stored 5 stays 5.
  struct Case {
    int storedLevelsCleared;
    int expectedLevelsCleared;
    std::int32_t storedCash;
    std::int32_t expectedCash;  // a reward stops at the top instead of wrapping negative
  };
  constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
  for (const Case& c :
       {Case{5, 5, 50, 250}, Case{0, 3, 50, 250}, Case{3, 3, 50, 250}, Case{3, 3, top - 100, top}}) {
    // Without a new profile, LevelScore would add up over the cases and read 200 in the second.
    TestWorld::FreshProfile();
    boot();
    ProfileStore::WriteInt("LevelsCleared", c.storedLevelsCleared);
    ProfileStore::WriteInt("Cash", c.storedCash);
    // Raising the flag is all the game does to report a win; the controller notices it in the next
    // frame and lowers it again.
    GameManager::LevelCleared = true;
    frames(1);
    EXPECT_EQ(ProfileStore::ReadInt("Cash"), c.expectedCash);
    EXPECT_EQ(ProfileStore::ReadInt("LevelScore"), 100);
    EXPECT_EQ(ProfileStore::ReadInt("LevelsCleared"), c.expectedLevelsCleared) << c.storedLevelsCleared;
    EXPECT_EQ(ProfileStore::ReadInt("MissionSelected"), 3);
    EXPECT_EQ(ProfileStore::ReadInt("adss_clear"), 1);
    EXPECT_FALSE(GameManager::LevelCleared);
    EXPECT_TRUE(open("Panels/Cleared"));
    EXPECT_FALSE(open("Canvas/HUD/Controls"));
    // The HUD is hidden through its group and not deactivated: alpha 0 makes it invisible, and the
    // two flags below stop it from taking touches meant for the panel.
    EXPECT_FLOAT_EQ(hud().alpha, 0.0f);
    EXPECT_FALSE(hud().interactable || hud().blocksRaycasts);
    EXPECT_TRUE(world->input().cursorVisible);
    EXPECT_FALSE(world->input().cursorLocked);
    EXPECT_EQ(hostCalls("ADShowNative", "103"), 1);
    EXPECT_EQ(plays("win"), 1);
    EXPECT_FLOAT_EQ(world->time().timeScale, 1.0f);  // the world keeps running behind the panel
  }
}

TEST_F(MissionStateTest, TwoClearsInOneLoadPayOnceAndAReplayPaysAgain) {
  boot();
  GameManager::LevelCleared = true;
  frames(1);
  // The first clear lowered the flag, so raising it again runs the sequence a second time within
  // the same load. Only the payment is limited to once; the sound, the ad call and the log line
  // repeat.
  GameManager::LevelCleared = true;
  frames(1);
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 200);
  EXPECT_EQ(ProfileStore::ReadInt("LevelScore"), 100);
  EXPECT_EQ(plays("win"), 2);
  EXPECT_EQ(hostCalls("ADShowNative", "103"), 2);
  EXPECT_EQ(log.count("LevelCleared"), 2);

  // The argument is the panel to close on the way out.
  manager().Replay(object("Panels/Cleared")->getComponent<Menu>());
  frames(60 + 20);  // the one-second wait, then the background load
  // An assertion, because the flag raised next would mean nothing if the mission had not come
  // back.
  ASSERT_EQ(world.activeScene(), Mission2);
  GameManager::LevelCleared = true;
  frames(1);
  // The limit belongs to one load of the scene and is not stored in the profile, so the second run
  // adds another 200.
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 400);
  EXPECT_EQ(ProfileStore::ReadInt("LevelScore"), 200);
}

TEST_F(MissionStateTest, GameOverOutranksLevelClearedAndPause) {
  boot();
  // All three are raised in the same frame, so only the controller's order of checks decides which
  // sequence runs.
  GameManager::GameOver = GameManager::LevelCleared = GameManager::GamePaused = true;
  frames(1);
  EXPECT_TRUE(open("Panels/Over"));
  EXPECT_FALSE(open("Panels/Cleared") || open("Panels/Pause") || open("Canvas/HUD/Controls"));
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 0);
  EXPECT_EQ(ProfileStore::ReadInt("LevelScore"), 0);
  EXPECT_TRUE(GameManager::LevelCleared);  // waits, unconsumed
  EXPECT_EQ(ProfileStore::ReadInt("adss_gameover"), 1);
  EXPECT_EQ(hostCalls("ADShowNative", "103"), 1);
  // The "over" clip belongs to the controller's own SoundEffects and "win" to the player's, so the
  // clip name shows whose component played.
  EXPECT_EQ(plays("over"), 1);
  EXPECT_FLOAT_EQ(hud().alpha, 0.0f);
  EXPECT_FALSE(hud().interactable || hud().blocksRaycasts);
  EXPECT_FLOAT_EQ(world->time().timeScale, 1.0f);
  // GamePaused is up as well, but the pause branch was never reached, so no ad flag was picked.
  EXPECT_EQ(adFlags(), 0);
  // The sequence runs once per load, however long the flag stays up.
  frames(10);
  EXPECT_EQ(log.count("Gameover"), 1);
  EXPECT_EQ(hostCalls("ADShowNative", "103"), 1);

  // The back key still pauses the clock, but no pause panel opens over the game-over panel.
  world->input().pressKey(GameManager::BackKey);
  frames(1);
  // Pressing back slows the clock directly, while opening the panel is left to the controller,
  // where GameOver still ranks first.
  EXPECT_FLOAT_EQ(world->time().timeScale, GameManager::pausedTimeScale);
  EXPECT_TRUE(GameManager::GamePaused);
  EXPECT_FALSE(open("Panels/Pause"));
}

TEST_F(MissionStateTest, BackKeyOverTheClearedPanelOpensThePausePanelOnTop) {
  boot();
  GameManager::LevelCleared = true;
  frames(1);
  world->input().pressKey(GameManager::BackKey);
  frames(1);
  // Unlike GameOver, LevelCleared was lowered once handled, so nothing outranks the pause any more
  // and its panel can open. The cleared panel is not closed by this.
  EXPECT_TRUE(open("Panels/Pause"));
  EXPECT_TRUE(open("Panels/Cleared"));
  EXPECT_FLOAT_EQ(world->time().timeScale, GameManager::pausedTimeScale);
  EXPECT_FLOAT_EQ(AudioListener::volume, 0.0f);
  EXPECT_EQ(adFlags(), 1);
}

TEST_F(MissionStateTest, PausePanelTakesTouchesWhilePausedAndEachPausePicksOneAdFlag) {
  struct Case {
    // A stored 1 means muted: resuming then leaves the volume at 0 instead of restoring it to 1.
    // It is written before boot so that the mission starts with it.
    int vol;
    float volumeAfterResume;
  };
  for (const Case& c : {Case{0, 1.0f}, Case{1, 0.0f}}) {
    TestWorld::FreshProfile();
    ProfileStore::WriteInt("vol", c.vol);
    boot();
    // The controls panel takes 0.25 s to open, about 15 frames at 60 a second; before that it
    // would not accept the tap.
    frames(30);
    ASSERT_TRUE(touchable("Canvas/HUD/Controls"));
    tap("Canvas/HUD/Controls/PauseButton");
    EXPECT_EQ(hostCalls("ADShowNative", "101"), 1);
    EXPECT_EQ(hostCalls("TestADShowNative", "101"), 1);
    EXPECT_FLOAT_EQ(world->time().timeScale, GameManager::pausedTimeScale);
    EXPECT_TRUE(open("Panels/Pause"));
    EXPECT_FALSE(open("Canvas/HUD/Controls"));
    EXPECT_EQ(adFlags(), 1);
    // The panel's animation runs on real time, so it opens although game time all but stands still.
    frames(20);
    // 20 frames are a third of a second of real time, enough for the 0.25 s opening. An animator
    // on game time would still be near its start, and the resume button could not be pressed.
    EXPECT_TRUE(touchable("Panels/Pause"));
    // The pause repeats every frame, but only its first frame picks an ad flag.
    clearAdFlags();
    frames(5);
    EXPECT_EQ(adFlags(), 0);
    EXPECT_FLOAT_EQ(AudioListener::volume, 0.0f);

    tap("Panels/Pause/ResumeButton");
    EXPECT_FALSE(GameManager::GamePaused);
    // PauseOnce is what limits the ad choice to the first paused frame, so resuming has to raise
    // it again for the next pause.
    EXPECT_TRUE(GameManager::PauseOnce);
    EXPECT_FLOAT_EQ(world->time().timeScale, 1.0f);
    EXPECT_FALSE(open("Panels/Pause"));
    EXPECT_TRUE(open("Canvas/HUD/Controls"));
    EXPECT_FLOAT_EQ(hud().alpha, 1.0f);
    EXPECT_TRUE(hud().interactable && hud().blocksRaycasts);
    EXPECT_FLOAT_EQ(AudioListener::volume, c.volumeAfterResume) << "vol " << c.vol;

    world->input().pressKey(GameManager::BackKey);
    frames(1);
    EXPECT_TRUE(GameManager::GamePaused);
    // The flags were cleared during the first pause, so this 1 can only come from the second.
    EXPECT_EQ(adFlags(), 1);
  }
}

TEST_F(MissionStateTest, LeavingShowsTheLoadingOverlayAndLoadsAfterOneSecond) {
  // Next and Mainmenu each send one "102" command and Replay none.
  struct Case {
    const char* operation;
    int destination;
    int nativeAds;  // "102" commands
  };
  for (const Case& c : {Case{"Next", Mission2 + 1, 1}, Case{"Replay", Mission2, 0}, Case{"Mainmenu", 2, 1}}) {
    boot();
    // Leaving is tried from the pause panel, the harder start: the clock is almost stopped and has
    // to be released, or a wait in game time would hardly advance.
    GameManager::GamePaused = true;
    frames(30);
    ASSERT_TRUE(open("Panels/Pause"));
    // Runs the operation by name with a panel as its argument, the same form the scene's
    // ResumeButton uses. It returns false for a failed call, which ends the test here.
    ASSERT_TRUE(manager().callOperation(c.operation, Ref<SceneObject>(object("Panels/Pause"))));
    EXPECT_TRUE(open("Panels/Loading")) << c.operation;
    EXPECT_FALSE(open("Panels/Pause"));
    EXPECT_FALSE(GameManager::GamePaused || GameManager::LevelCleared);
    EXPECT_FLOAT_EQ(world->time().timeScale, 1.0f);
    EXPECT_EQ(hostCalls("ADShowNative", "102"), c.nativeAds) << c.operation;
    // 58 frames are about 0.97 s, just short of the wait, so no load may have begun. It also shows
    // that async1 from the previous case was cleared.
    frames(58);
    EXPECT_FALSE(gamplaymanager::async1) << c.operation;
    EXPECT_EQ(percent(), "0%");
    // Allows a few frames of rounding around the 60th, so the load has to start between frame 59
    // and frame 62.
    for (int i = 0; i < 4 && !gamplaymanager::async1; ++i) frames(1);
    ASSERT_TRUE(gamplaymanager::async1) << c.operation;
    EXPECT_EQ(gamplaymanager::async1->buildIndex(), c.destination);
    // The bar is read in each frame of the load, up to the one that switches.
    std::vector<std::string> seen;
    // async1 is static and stays readable after the switch has destroyed the scene that started
    // the load.
    while (!gamplaymanager::async1->isDone()) {
      // Bounds the loop to 600 frames, so a stuck load fails with a message instead of hanging the
      // run.
      ASSERT_LT(seen.size(), 600u) << c.operation << ": the load never finished";
      // Read before the frame is run, because the label disappears with the scene in the frame
      // that switches.
      seen.push_back(percent());
      frames(1);
    }
    EXPECT_NE(std::find_if(seen.begin(), seen.end(), [](const std::string& p) { return p != "0%"; }),
              seen.end())
        << c.operation << ": the bar stayed at 0% through the load";
    EXPECT_EQ(world.activeScene(), c.destination) << c.operation;
  }
  // Counted over all three cases: only Mainmenu writes this line.
  EXPECT_EQ(log.count("LevelMenu"), 1);
}

TEST_F(MissionStateTest, PausingDuringTheWaitBeforeLeavingNeitherStallsItNorOpensThePausePanel) {
  // Each case leaves from one panel and then pauses halfway through the wait, by key or by
  // operation. The two ways in are both covered because each could slow the clock on its own.
  struct Case {
    const char* operation;
    const char* panel;  // the panel whose button left
    bool backKey;       // else the pause button's operation
    int destination;
  };
  for (const Case& c :
       {Case{"Replay", "Panels/Over", true, Mission2}, Case{"Replay", "Panels/Pause", false, Mission2},
        Case{"Next", "Panels/Cleared", true, Mission2 + 1}, Case{"Mainmenu", "Panels/Pause", true, 2},
        Case{"Mainmenu", "Panels/Over", false, 2}}) {
    boot();
    // The comparisons go through std::string because == on two char pointers compares addresses,
    // not text.
    if (std::string(c.panel) == "Panels/Over") GameManager::GameOver = true;
    if (std::string(c.panel) == "Panels/Cleared") GameManager::LevelCleared = true;
    if (std::string(c.panel) == "Panels/Pause") GameManager::GamePaused = true;
    frames(30);
    ASSERT_TRUE(open(c.panel)) << c.panel;
    ASSERT_TRUE(manager().callOperation(c.operation, Ref<SceneObject>(object(c.panel))));
    // Half of the one-second wait, so the pause falls clearly inside it.
    frames(30);
    if (c.backKey)
      world->input().pressKey(GameManager::BackKey);
    else
      ASSERT_TRUE(world->findObjectOfType<GameManager>()->callOperation("gamepause", Value()));
    frames(1);
    // The pause has to be ignored altogether: a slowed clock would stall the wait, and an opened
    // panel would cover the loading overlay.
    EXPECT_FLOAT_EQ(world->time().timeScale, 1.0f) << c.operation << " from " << c.panel;
    EXPECT_FALSE(open("Panels/Pause")) << c.operation << " from " << c.panel;
    EXPECT_TRUE(open("Panels/Loading")) << c.operation << " from " << c.panel;
    // Together with the 30 and 1 frames above this makes 62, two more than the wait needs.
    frames(31);
    EXPECT_TRUE(gamplaymanager::async1) << c.operation << " from " << c.panel;
    frames(20);
    EXPECT_EQ(world.activeScene(), c.destination) << c.operation << " from " << c.panel;
  }
}

// Enter is called directly, so no physics contact is needed. An object other than the player must
// leave the scene as it is, while the player goes to build index 0, the start of the game, and not
// back to the current mission.
TEST_F(MissionStateTest, ResetSceneRestartsTheGameForThePlayerOnly) {
  boot();
  auto& reset = *world->findObjectOfType<ResetScene>();
  reset.Enter(*object("Manager"));
  frames(1);
  EXPECT_EQ(world.activeScene(), Mission2);
  reset.Enter(*object("Player"));
  frames(1);
  EXPECT_EQ(world.activeScene(), 0);
}

TEST_F(MissionStateTest, EmptyGunClicksAtMostOnceEveryThreeSecondsAndDeathBringsTheMusicBack) {
  boot();
  SceneObject* player = object("Player");
  auto& sounds = *player->getComponent<SoundEffects>();
  // The mission scene fills in only missionComplete, so the clips this test listens for are
  // assigned here.
  sounds.emptyGun = {"click", 0.1f};
  sounds.dieSound = {"die", 1.0f};
  sounds.OriginalMusic = {"music", 60.0f};
  sounds.EmptyGun();
  // Falls in the same frame as the first call and has to stay silent.
  sounds.EmptyGun();
  frames(170);  // 2.8 s
  // Still inside the three seconds, so it is refused. It must not restart the wait either: the
  // call 20 frames later comes 3.17 s after the first click but only 0.33 s after this one, and it
  // has to sound.
  sounds.EmptyGun();
  EXPECT_EQ(plays("click"), 1);
  frames(20);
  sounds.EmptyGun();
  EXPECT_EQ(plays("click"), 2);

  // The death sound plays at once and the music follows about three seconds later: not yet after
  // 170 frames (2.83 s), but by 190 frames (3.17 s).
  sounds.DieSoundEffect();
  EXPECT_EQ(plays("die"), 1);
  frames(170);
  EXPECT_EQ(plays("music"), 0);
  frames(20);
  EXPECT_EQ(plays("music"), 1);
}

}  // namespace
}  // namespace cm
