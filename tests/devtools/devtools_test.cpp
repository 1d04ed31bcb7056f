// The developer utilities: frame-time readout, screenshot and freeze keys, pointer, back key, turning
// and scrolling.
#include <gtest/gtest.h>

#include <string>

#include "devtools/Escape_RecieveMsg.h"
#include "devtools/FPSDisplay.h"
#include "devtools/Rotate.h"
#include "devtools/SetScrollSpeed.h"
#include "devtools/takeScreenShot.h"
#include "flow/Menu.h"
#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/core/rotation_math.h"
#include "platform/media/mesh_renderer.h"
#include "platform/ui/gui_labels.h"
#include "support/harness.h"

namespace cm {
namespace {

// Google Test builds a new fixture for each test, so each one starts with its own world. Tests use
// `world.` for the harness and `world->` for the engine inside it.
class DevToolsTest : public ::testing::Test {
 protected:
  // The single frame after the load lets the components start and update once. Values read after
  // load() therefore already include one frame of work.
  void load(const std::string& text) {
    world.loadText(text);
    world.frames(1);
  }
  // One call is one press followed by the frame that handles it, so calling this twice takes two
  // pictures.
  void key(const char* name) {
    world->input().pressKey(name);
    world.frames(1);
  }

  TestWorld world{{.game = true}};
};

TEST_F(DevToolsTest, ReadoutConvergesOnASteadyFrameTimeAndDrawsWhiteAcrossTheTopOnlyForDevelopers) {
  load(R"({"objects": [{"name": "Fps", "components": [{"type": "FPSDisplay"}]}]})");
  // Each frame closes a tenth of the gap to the real frame time, so after 300 frames about
  // 0.9^300, or 2e-14, of the starting gap is left. Only float rounding remains, well inside the
  // tolerance.
  world.frames(300, 0.02f);
  EXPECT_NEAR(world.component<FPSDisplay>("Fps")->deltaTime, 0.02f, 1e-5f);
  EXPECT_TRUE(GuiLabels::Of(world.engine()).labels().empty()) << "a player's screen shows no readout";
  world->device().developerTools = true;  // the overlay is up, or --dev
  world.frames(1, 0.02f);
  const auto labels = GuiLabels::Of(world.engine()).labels();
  ASSERT_EQ(labels.size(), 1u);
  // 0.02 seconds is 20.0 ms, and 1 / 0.02 is 50 frames per second.
  EXPECT_EQ(labels[0].text, "20.0 ms (50 fps)");
  // 1280 by 720: a label 14 pixels high in a 72-point font, as the integer divisions give.
  EXPECT_EQ(labels[0].rect.min, glm::vec2(0.0f));
  EXPECT_EQ(labels[0].rect.size, glm::vec2(1280.0f, 14.0f));
  EXPECT_EQ(labels[0].fontSize, 72);
  EXPECT_EQ(labels[0].color, glm::vec4(1.0f));
  EXPECT_EQ(labels[0].alignment, TextAnchor::UpperLeft);
}

TEST_F(DevToolsTest, ReadoutStartsFromZeroAndMovesATenthOfTheWay) {
  load(R"({"objects": [{"name": "Fps", "components": [{"type": "FPSDisplay"}]}]})");
  FPSDisplay& fps = *world.component<FPSDisplay>("Fps");
  // load() has already run a frame and moved the average, so it is set back to zero to make the
  // next step exact.
  fps.deltaTime = 0.0f;
  world.frames(1, 0.05f);
  // 0 + (0.05 - 0) * 0.1 = 0.005.
  EXPECT_NEAR(fps.deltaTime, 0.005f, 1e-6f);
}

TEST_F(DevToolsTest, ScreenshotsNameTheResolutionAndCountUpInTheProfile) {
  for (const char* shotKey : {"G", "F10"}) {
    SCOPED_TRACE(shotKey);
    // The picture number lives in the profile, so the second key would continue at 2 without a
    // fresh one. The capture list is emptied too, so that index 0 is this key's first picture.
    TestWorld::FreshProfile();
    world.restart();
    world->device().pendingCaptures.clear();
    load(R"({"objects": [{"name": "Shots", "components": [{"type": "takeScreenShot"}]}]})");
    key(shotKey);
    key(shotKey);
    const auto& captures = world->device().pendingCaptures;
    ASSERT_EQ(captures.size(), 2u);
    EXPECT_EQ(captures[0].path, "ScreenShot-1280X720-0.png");
    EXPECT_EQ(captures[1].path, "ScreenShot-1280X720-1.png");
    // The file name carries the plain screen size; the enlargement by superSize does not show in
    // it.
    EXPECT_EQ(captures[0].superSize, 3);
    EXPECT_EQ(captures[1].superSize, 3);
    // The profile holds the number for the next picture: after pictures 0 and 1 it is 2.
    EXPECT_EQ(ProfileStore::ReadInt("number"), 2);
    EXPECT_EQ(world.component<takeScreenShot>("Shots")->resolution, "1280X720");
  }
}

TEST_F(DevToolsTest, ScreenshotFollowsTheScreenSizeAndTheStoredNumber) {
  ProfileStore::WriteInt("number", 41);
  // The number and the size are both set before the load, so they are in place when the component
  // starts.
  world->screenSize = {800, 600};
  load(R"({"objects": [{"name": "Shots", "components": [{"type": "takeScreenShot"}]}]})");
  world.frames(3);
  EXPECT_TRUE(world->device().pendingCaptures.empty());  // no key, no picture
  key("G");
  ASSERT_EQ(world->device().pendingCaptures.size(), 1u);
  EXPECT_EQ(world->device().pendingCaptures[0].path, "ScreenShot-800X600-41.png");
  EXPECT_EQ(ProfileStore::ReadInt("number"), 42);
}

TEST_F(DevToolsTest, FreezeAndResumeOverrideAnyTimeScale) {
  load(R"({"objects": [{"name": "Shots", "components": [{"type": "takeScreenShot"}]}]})");
  world->time().timeScale = 0.1f;  // a slow-motion shot, say
  key("R");
  EXPECT_EQ(world->time().timeScale, 0.0f);
  // The freeze has to outlast the frame of the key press, so more frames run before the second
  // check.
  world.frames(5);
  EXPECT_EQ(world->time().timeScale, 0.0f);
  // The key still works while game time stands still, and it restores 1 rather than the 0.1 that
  // was set before the freeze.
  key("T");
  EXPECT_EQ(world->time().timeScale, 1.0f);
}

TEST_F(DevToolsTest, PointerIsHiddenAtStartAndLockedEveryFrame) {
  load(R"({"objects": [{"name": "Pointer", "components": [{"type": "CursorLockHide"}]}]})");
  EXPECT_FALSE(world->input().cursorVisible);
  EXPECT_TRUE(world->input().cursorLocked);
  world->input().cursorLocked = false;  // the window lost focus
  // One frame is enough to take the lock back, which a lock applied only at the start would not
  // do.
  world.frames(1);
  EXPECT_TRUE(world->input().cursorLocked);

  // The next scene (a menu) has no lock asking for it: the switch frees and shows the pointer.
  world.setBuildList({{"Menu", world.writeFile("menu.json", R"({"objects": [{"name": "Title"}]})")}});
  world.switchScene(0);
  world.frames(1);
  EXPECT_FALSE(world->input().cursorLocked);
  EXPECT_TRUE(world->input().cursorVisible);
}

// The animator changes state on isOpen alone, with no exit times, and runs on unscaled time. Menu
// and Escape_RecieveMsg sit on the same object as the animator.
constexpr const char* panelScene = R"({
  "objects": [{"name": "Panel", "components": [{"type": "CanvasGroup"},
    {"type": "Animator", "updateMode": "UnscaledTime", "controller": {
      "parameters": [{"name": "isOpen", "type": "bool"}],
      "layers": [{"name": "Base", "defaultState": "Closed", "states": [{"name": "Closed"}, {"name": "Open"}],
        "transitions": [{"from": "Closed", "to": "Open", "conditions": [{"parameter": "isOpen", "mode": "If"}]},
                        {"from": "Open", "to": "Closed", "conditions": [{"parameter": "isOpen", "mode": "IfNot"}]}]}]}},
    {"type": "Menu"}, {"type": "Escape_RecieveMsg"}]}]})";

TEST_F(DevToolsTest, BackKeyClosesAnOpenPanelOnly) {
  load(panelScene);
  Menu& menu = *world.component<Menu>("Panel");
  menu.setIsOpen(true);
  // These frames let the animator follow the flag to Open before any key arrives.
  world.frames(2);
  key("Space");
  EXPECT_TRUE(menu.isOpen());  // another key leaves it
  key("Escape");
  EXPECT_FALSE(menu.isOpen());
  world.frames(2);
  key("Escape");  // already closed: nothing to do, and nothing opens it
  EXPECT_FALSE(menu.isOpen());
}

TEST_F(DevToolsTest, CloseControlClosesThePanelWithoutTheKey) {
  load(panelScene);
  Menu& menu = *world.component<Menu>("Panel");
  menu.setIsOpen(true);
  world.frames(2);
  // By name, as a close button's listener calls it.
  EXPECT_TRUE(world.component<Escape_RecieveMsg>("Panel")->callOperation("EscapeIsClicked"));
  // No frame runs between the call and this check, so the operation must lower the flag itself and
  // not leave it to a later update.
  EXPECT_FALSE(menu.isOpen());
}

TEST_F(DevToolsTest, RotationStartsOutOfStepThenTurnsAtItsSpeed) {
  load(R"({"objects": [
    {"name": "A", "components": [{"type": "Rotate", "speed": [0, 90, 0]}]},
    {"name": "B", "components": [{"type": "Rotate", "speed": [0, 90, 0]}]}]})");
  SceneObject& a = *world.object("A");
  // Both angles are read after the frame that load() runs, so each is the head start plus one
  // frame's turn, 90 / 60 = 1.5 degrees.
  const float startA = EulerAngles(a.localRotation()).y;
  const float startB = EulerAngles(world.object("B")->localRotation()).y;
  // The head start is a fraction of one second's turn, different per object.
  EXPECT_LT(startA, 90.0f + 1.5f);  // plus the first frame's turn
  EXPECT_NE(startA, startB);
  world.frames(30, 1.0f / 60.0f);  // half a second
  // 90 degrees a second for half a second is 45. The start is below 91.5, so the end stays below
  // 136.5 and the angle does not wrap at 180.
  EXPECT_NEAR(EulerAngles(a.localRotation()).y, startA + 45.0f, 0.05f);
}

TEST_F(DevToolsTest, RotationTurnsAboutTheObjectsOwnAxes) {
  // A speed of zero in the scene gives no head start and no turn in the first frame, so the object
  // keeps the written pose until the test sets the speed.
  load(R"({"objects": [{"name": "A", "rotation": [0, 0, 90],
    "components": [{"type": "Rotate", "speed": [0, 0, 0]}]}]})");
  SceneObject& a = *world.object("A");
  a.getComponent<Rotate>()->speed = {0.0f, 90.0f, 0.0f};
  const glm::vec3 upBefore = a.up();
  world.frames(60, 1.0f / 60.0f);
  // About its own (tipped-over) y axis: its up stays where it was, its forward turns.
  EXPECT_NEAR(glm::distance(a.up(), upBefore), 0.0f, 1e-3f);
  // A quarter turn leaves forward at right angles to +z, and the ends of two perpendicular unit
  // vectors are sqrt(2) apart. A turn about the world's y axis would have moved up instead.
  EXPECT_NEAR(glm::distance(a.forward(), glm::vec3(0.0f, 0.0f, 1.0f)), glm::sqrt(2.0f), 1e-3f);
}

TEST_F(DevToolsTest, ScrollTimerRunsWithGameTimeIntoTheMaterial) {
  struct Case {
    float speed;
    bool flip;
    float timeScale;
    float expected;  // after one real second
  };
  for (const Case& c :
       {Case{2.0f, false, 1.0f, 2.0f}, Case{2.0f, true, 1.0f, -2.0f}, Case{2.0f, false, 0.5f, 1.0f}}) {
    SCOPED_TRACE(testing::Message() << c.speed << " flip " << c.flip << " scale " << c.timeScale);
    world.restart();
    load(R"({"objects": [{"name": "Sign", "components": [{"type": "MeshRenderer", "mesh": "sign"},
      {"type": "SetScrollSpeed", "speed": 0}]}]})");
    SetScrollSpeed& scroll = *world.component<SetScrollSpeed>("Sign");
    scroll.speed = c.speed;
    scroll.flipDirection = c.flip;
    // The timer is zeroed after load() has run its frame, so only the ten frames below count. With
    // speed 2 and half time scale they add 10 * 0.1 * 0.5 * 2 = 1.
    scroll.timer = 0.0f;
    world->time().timeScale = c.timeScale;
    world.frames(10, 0.1f);
    EXPECT_NEAR(scroll.timer, c.expected, 1e-4f);
    // The material must hold this frame's timer: a value passed on before the update would lag by
    // one step, 0.2 at full time scale.
    EXPECT_NEAR(world.component<MeshRenderer>("Sign")->getFloat("_EnvTimer"), c.expected, 1e-4f);
  }
}

}  // namespace
}  // namespace cm
