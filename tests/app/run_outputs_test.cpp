// What the scene dump and the state file report, each shown to follow the thing it reports.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/run_outputs.h"
#include "app/scene_dump.h"
#include "platform/media/animator.h"
#include "platform/media/audio.h"
#include "platform/render/font_coverage.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

namespace cm {
namespace {

using Json = nlohmann::json;

// A panel at the lower left of a 1280 x 720 screen with a label filling it, a door with an animator and a
// sound, and the frame-time readout, which draws a GUI label.
constexpr const char* sceneText = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
    {"name": "Panel", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
                                      "pivot": [0, 0], "anchoredPosition": [10, 20], "sizeDelta": [200, 100]}],
     "children": [{"name": "Label", "components": [
       {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
       {"type": "Text", "text": "Go"}]}]}]},
  {"name": "Door", "components": [
    {"type": "Animator", "controller": {
      "parameters": [{"name": "isOpen", "type": "bool"}, {"name": "speed", "type": "float", "default": 0.5}],
      "layers": [{"name": "Base", "defaultState": "Shut", "states": [{"name": "Shut"}, {"name": "Open"}],
                  "transitions": [{"from": "Shut", "to": "Open",
                                   "conditions": [{"parameter": "isOpen", "mode": "If"}]}]}]}},
    {"type": "AudioSource", "playOnAwake": false, "volume": 0.5, "clip": {"name": "creak", "length": 1}}]},
  {"name": "DevTools", "components": [{"type": "FPSDisplay"}]}
]})";

// Every test here gets a fresh world and changes a component or an input, then reads the report
// again, so a value that was stored once instead of being read from its source shows up as stale.
// The expected numbers all come from sceneText and from the screen size set in SetUp.
class RunOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the scene loads; the readout's 1280 wide rectangle below depends on it.
    world_.engine().screenSize = {1280, 720};
    world_.loadText(sceneText);
    world_.frames(2);
  }

  // Takes a new dump at each call, so a change to a component is seen without running a frame
  // unless the change itself needs one. The result is a copy: an entry kept in a variable goes on
  // showing the moment it was taken, which the tests use to compare before and after.
  Json entry(std::string_view path) {
    for (const Json& o : DumpScene(world_.engine(), &font_))
      if (o["path"] == path) return o;
    // ADD_FAILURE marks the test failed but does not leave it, so the caller goes on with a null
    // value and its own comparisons fail as well.
    ADD_FAILURE() << "no " << path << " in the dump";
    return {};
  }

  TestWorld world_{{.game = true}};
  FontCoverage font_{BundledFontFiles()};
};

TEST_F(RunOutputsTest, TheDumpFollowsRectanglesTextsLabelsAnimatorsAndEnabledFlags) {
  Json panel = entry("Canvas/Panel");
  EXPECT_EQ(panel["rect"]["anchoredPosition"], Json::array({10.0, 20.0}));
  EXPECT_EQ(panel["rect"]["size"], Json::array({200.0, 100.0}));
  EXPECT_EQ(panel["rect"]["pivot"], Json::array({0.0, 0.0}));
  // Screen rectangles are x, y, width and height. With anchors and pivot at the lower left, the
  // corner lies at anchoredPosition itself: (10, 20).
  EXPECT_EQ(panel["rect"]["screen"], Json::array({10.0, 20.0, 200.0, 100.0}));
  EXPECT_EQ(entry("Canvas/Panel/Label")["rect"]["screen"], Json::array({10.0, 20.0, 200.0, 100.0}));
  auto* rect = world_.component<RectTransform>("Canvas/Panel");
  rect->anchoredPosition = {300, 40};
  // With the pivot in the middle, the lower left corner is half the size back from (300, 40): 300
  // - 100 = 200 and 40 - 50 = -10. The part below the screen's edge is not cut off, and the label,
  // stretched over the panel, must move along with no frame run.
  rect->pivot = {0.5f, 0.5f};
  panel = entry("Canvas/Panel");
  EXPECT_EQ(panel["rect"]["anchoredPosition"], Json::array({300.0, 40.0}));
  EXPECT_EQ(panel["rect"]["screen"], Json::array({200.0, -10.0, 200.0, 100.0}));
  EXPECT_EQ(entry("Canvas/Panel/Label")["rect"]["screen"], Json::array({200.0, -10.0, 200.0, 100.0}));

  EXPECT_EQ(entry("Canvas/Panel/Label")["text"], "Go");
  EXPECT_EQ(entry("Canvas/Panel/Label")["glyphsInFont"], true);
  // Latin-1 and a line break, then CJK from the fallback font; a Tibetan mark no font of the game has.
  world_.component<Text>("Canvas/Panel/Label")->text = "Ça va\n北京";
  EXPECT_EQ(entry("Canvas/Panel/Label")["text"], "Ça va\n北京");
  EXPECT_EQ(entry("Canvas/Panel/Label")["glyphsInFont"], true);
  world_.component<Text>("Canvas/Panel/Label")->text = "Ça va\n\u0fd0";
  // One character without a glyph is enough to turn the whole label false.
  EXPECT_EQ(entry("Canvas/Panel/Label")["glyphsInFont"], false);
  world_.component<Text>("Canvas/Panel/Label")->text = "Ça va\nŁódź";
  EXPECT_EQ(entry("Canvas/Panel/Label")["glyphsInFont"], true);

  // The readout, for developers, draws over the screen's top; its text follows the frame time.
  world_->device().developerTools = true;
  // The label is drawn in the course of a frame, so the switch above shows only after one has run.
  world_.frames(1);
  const Json shown = entry("DevTools")["guiLabels"];
  // Must stop the test when it fails, because indexing an empty const array is undefined.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["screen"], Json::array({0.0, 0.0, 1280.0, 14.0}));
  EXPECT_EQ(shown[0]["glyphsInFont"], true);
  // Three seconds of 0.05 s frames, against the 1/60 s that frames() takes by default.
  world_.frames(60, 1.0f / 20.0f);
  const Json later = entry("DevTools")["guiLabels"];
  ASSERT_EQ(later.size(), 1u);
  EXPECT_NE(later[0]["text"], shown[0]["text"]);
  EXPECT_FALSE(entry("Door").contains("guiLabels"));

  Json door = entry("Door");
  EXPECT_EQ(door["animator"]["state"], "Shut");
  EXPECT_EQ(door["animator"]["parameters"], (Json{{"isOpen", false}, {"speed", 0.5}}));
  world_.component<Animator>("Door")->setBool("isOpen", true);
  // setBool changes only the parameter; the transition is taken when a frame runs.
  world_.frames(1);
  door = entry("Door");
  EXPECT_EQ(door["animator"]["state"], "Open");
  EXPECT_EQ(door["animator"]["layers"], Json::parse(R"([{"name": "Base", "state": "Open", "weight": 1.0}])"));
  EXPECT_EQ(door["animator"]["parameters"]["isOpen"], true);

  // Components keep the scene's order, so index 1 below is the AudioSource.
  EXPECT_EQ(door["components"], Json::parse(R"([{"type": "Animator", "enabled": true},
                                                {"type": "AudioSource", "enabled": true}])"));
  world_.component<AudioSource>("Door")->setEnabled(false);
  EXPECT_EQ(entry("Door")["components"][1]["enabled"], false);
  EXPECT_EQ(entry("Door")["components"][0]["enabled"], true);
}

TEST_F(RunOutputsTest, TheStateFollowsThePointerAndEveryPlay) {
  EXPECT_EQ(StateOf(world_.engine())["pointer"], (Json{{"shown", true}, {"locked", false}}));
  world_.engine().input().cursorVisible = false;
  world_.engine().input().cursorLocked = true;
  EXPECT_EQ(StateOf(world_.engine())["pointer"], (Json{{"shown", false}, {"locked", true}}));

  EXPECT_EQ(StateOf(world_.engine())["audio"], Json::array());
  auto* source = world_.component<AudioSource>("Door");
  source->play();
  world_.frames(30);
  // Lowered after the first play, whose entry must still say 0.5, the volume it began with. The
  // one-shot's volume is the source's times its own scale: 0.25 * 2 = 0.5.
  source->volume = 0.25f;
  source->playOneShot({"knock", 0.2f}, 2.0f);
  const Json audio = StateOf(world_.engine())["audio"];
  ASSERT_EQ(audio.size(), 2u);
  EXPECT_EQ(audio[0]["kind"], "play");
  EXPECT_EQ(audio[0]["clip"], "creak");
  EXPECT_EQ(audio[0]["source"], "Door");
  EXPECT_EQ(audio[0]["volume"], 0.5);
  EXPECT_EQ(audio[1]["kind"], "oneShot");
  EXPECT_EQ(audio[1]["clip"], "knock");
  EXPECT_EQ(audio[1]["volume"], 0.5);
  // The 30 frames between the two plays, at 1/60 s each, make half a second.
  EXPECT_NEAR(audio[1]["time"].get<double>() - audio[0]["time"].get<double>(), 0.5, 1e-6);
}

// A mission holds the pointer every frame; the menu it leaves for must take clicks again.
TEST(RunOutputsPointerTest, ASceneSwitchFreesThePointerASceneHeld) {
  TestWorld world({.game = true});
  world.setBuildList({{"Mission", world.writeFile("mission.json", R"({"objects": [
                         {"name": "Lock", "components": [{"type": "CursorLockHide"}]}]})")},
                      {"Menu", world.writeFile("menu.json", R"({"objects": []})")}});
  world.switchScene(0);
  world.frames(2);
  EXPECT_EQ(StateOf(world.engine())["pointer"], (Json{{"shown", false}, {"locked", true}}));
  // The menu scene has no objects, so nothing in it could free the pointer; the switch itself has
  // to.
  world.switchScene(1);
  world.frames(2);
  EXPECT_EQ(StateOf(world.engine())["pointer"], (Json{{"shown", true}, {"locked", false}}));
}

}  // namespace
}  // namespace cm
