// Slow-motion shots: how long they hold in real time, the physics step during them, what they watch,
// and that play, sound and the mission flags come back as each mission expects.
#include <gtest/gtest.h>

#include <cmath>

#include "flow/GameManager.h"
#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/core/rotation_math.h"
#include "platform/media/audio.h"
#include "platform/ui/ui_canvas.h"
#include "presentation/CameraMovement.h"
#include "presentation/CarCameraAnimation.h"
#include "support/harness.h"

namespace cm {
namespace {

// Stands in for the moment that starts a shot: takes the player's camera away and spawns the template.
class ShotTrigger : public Component {
 public:
  // The field name has to match the "shot" key in the scene text, whose value is the id of an
  // entry under "templates".
  static void Describe(TypeBuilder<ShotTrigger>& t) { t.field("shot", &ShotTrigger::shot); }
  TemplateRef shot;
  SceneObject* Fire() {
    if (SceneObject* player = engine().findWithTag("Player")) player->sendMessage("DeactivateMainCamera");
    // The offset lifts the shot away from the trigger, so a camera that has to turn toward its
    // subject has some distance to look across.
    return engine().instantiate(shot, object().position() + glm::vec3(4, 4, 4), object().rotation());
  }
};

// Counts physics steps, the game time they cover, and real frames.
class StepCounter : public Component {
 public:
  static void Describe(TypeBuilder<StepCounter>&) {}
  StepCounter() { wantTicks(TickFixedUpdate); }
  void fixedUpdate() override { ++steps; }
  // Counts from the start of the scene, so a test takes the difference of two readings to measure
  // an interval.
  int steps = 0;
};

// One scene text serves all the crash cases; they differ in the name it is loaded under. Radio is
// disabled in the data while Siren starts enabled, which gives the end of a shot two kinds of
// silent source to switch on. Building carries the tag that the Level7 shot looks for.
constexpr const char* shotScene = R"({"objects": [
  {"name": "Player", "tag": "Player", "position": [10, 0, 0],
   "components": [{"type": "LastKillTarget", "mainCamera": "cam", "canvas1": "hud", "canvas2": "drive"}]},
  {"id": "cam", "name": "MainCamera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
  {"id": "hud", "name": "HUD", "components": [{"type": "CanvasGroup"}]},
  {"id": "drive", "name": "DrivingHUD", "components": [{"type": "CanvasGroup"}]},
  {"name": "Building", "tag": "Remove", "position": [0, 0, 40]},
  {"name": "Radio", "components": [{"type": "AudioSource", "enabled": false, "playOnAwake": false}]},
  {"name": "Siren", "components": [{"type": "AudioSource", "playOnAwake": false}]},
  {"name": "Physics", "components": [{"type": "StepCounter"}]},
  {"name": "Crash", "components": [{"type": "ShotTrigger", "shot": "crashShot"}]},
  {"name": "Arrest", "components": [{"type": "ShotTrigger", "shot": "arrestShot"}]}
 ],
 "templates": [
  {"id": "crashShot", "name": "CrashCamera", "components": [{"type": "Camera"},
    {"type": "CarCameraAnimation", "blowEffect": "blast"}]},
  {"id": "arrestShot", "name": "ArrestCamera", "components": [{"type": "Camera"}, {"type": "AnimatedCamera"}]},
  {"id": "blast", "name": "Blast"}
 ]})";

class CutSceneCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both helper types exist only in this test, so they are registered before a scene that names
    // them is loaded.
    ComponentRegistry::Global().add<ShotTrigger>("ShotTrigger");
    ComponentRegistry::Global().add<StepCounter>("StepCounter");
    // GameOver is static and outlives a world, so a mission ended by an earlier test would
    // otherwise show up here.
    GameManager::GameOver = false;
    file_ = world.writeFile("shot.json", shotScene);
  }

  // Loads the text under the given scene name, as the single entry of the build list, so index 0
  // is that level. The comparison is by content: the default text reuses the file SetUp wrote, and
  // a different text overwrites it.
  void boot(const std::string& scene, const std::string& text = shotScene) {
    if (text != shotScene) file_ = world.writeFile("shot.json", text);
    world.setBuildList({{scene, file_}});
    world.switchScene(0);
    world.frames(2);
  }
  SceneObject* fire(const char* trigger) { return world.component<ShotTrigger>(trigger)->Fire(); }
  // Real seconds of frames at 60 per second.
  void realSeconds(float seconds) {
    // Rounding to the nearest frame keeps a product just under a whole number from losing one: 8.5
    // seconds is 510 frames. The step is passed explicitly so the count stands for real time
    // whatever the game's time scale is.
    world.frames(static_cast<int>(std::lround(seconds * 60.0f)), 1.0f / 60.0f);
  }
  GameTime& time() { return world->time(); }
  bool cameraOn() { return world.object("MainCamera")->activeSelf(); }
  // Checks all three group settings, as hudGone does for their opposites. A canvas that is visible
  // but takes no input satisfies neither.
  bool hudUsable(const char* canvas) {
    const auto* group = world.component<CanvasGroup>(canvas);
    return group->alpha == 1.0f && group->interactable && group->blocksRaycasts;
  }
  bool hudGone(const char* canvas) {
    const auto* group = world.component<CanvasGroup>(canvas);
    return group->alpha == 0.0f && !group->interactable && !group->blocksRaycasts;
  }
  int steps() { return world.component<StepCounter>("Physics")->steps; }

  TestWorld world{{.game = true}};
  std::string file_;
};

TEST_F(CutSceneCameraTest, CrashShotsHoldSlowMotionForTheirRealLengthThenGivePlayBack) {
  struct Case {
    const char* scene;
    float realLength;  // seconds of real time at a tenth of normal speed
    bool gameOver;
    bool blastOnPlayer;
  };
  // Level6 and Level8 both end the mission but only Level6 puts the blast on the player, so the
  // two flags are told apart.
  const Case cases[] = {
      {"Level5", 12.0f, false, false},
      {"Level6", 12.0f, true, true},
      {"Level7", 60.0f, false, false},
      {"Level8", 12.0f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    // Level6 leaves the flag true and Level7 expects false, so without this reset the third case
    // would fail because of the second.
    GameManager::GameOver = false;
    world.restart();
    boot(c.scene);
    world.component<AudioSource>("Siren")->setEnabled(false);  // a rammed police car silenced the scene
    ASSERT_TRUE(fire("Crash"));
    // No frame has run since the trigger fired, so the camera and both canvases must already be
    // off when Fire returns.
    EXPECT_FALSE(cameraOn());
    EXPECT_TRUE(hudGone("HUD") && hudGone("DrivingHUD"));

    realSeconds(1.0f);
    EXPECT_FLOAT_EQ(time().timeScale, 0.1f);
    EXPECT_FLOAT_EQ(time().fixedDeltaTime, 0.002f);
    // Physics keeps its 50 steps per real second while the game is slowed.
    const int before = steps();
    // Two real seconds are 0.2 seconds of game time, and 0.2 / 0.002 gives the 100 steps; the
    // margin of 2 allows for steps falling on either side of the interval.
    realSeconds(2.0f);
    EXPECT_NEAR(steps() - before, 100, 2);
    // The path asks for a child of Player, so a blast spawned loose in the scene would not count.
    EXPECT_EQ(world.object("Player/Blast") != nullptr, c.blastOnPlayer);

    // One and two seconds have passed, so this stops half a second before the end: at 11.5 of 12
    // seconds, or 59.5 of 60. The next full second then lands half a second after it.
    realSeconds(c.realLength - 3.5f);
    EXPECT_FLOAT_EQ(time().timeScale, 0.1f) << "the shot ended early";
    EXPECT_FALSE(cameraOn());
    EXPECT_TRUE(world.object("CrashCamera(Clone)") || world->findObjectOfType<CarCameraAnimation>());

    realSeconds(1.0f);
    EXPECT_FLOAT_EQ(time().timeScale, 1.0f);
    EXPECT_FLOAT_EQ(time().fixedDeltaTime, 0.02f);
    EXPECT_TRUE(cameraOn());
    EXPECT_TRUE(hudUsable("HUD") && hudUsable("DrivingHUD"));
    EXPECT_EQ(world->findObjectOfType<CarCameraAnimation>(), nullptr);
    EXPECT_TRUE(world.log().contains("FunctionCalled"));
    // Radio was off from the start and Siren was turned off by the test, yet both must be on: the
    // end of a shot enables sources without regard to how they were silenced.
    EXPECT_TRUE(world.component<AudioSource>("Radio")->enabled());
    EXPECT_TRUE(world.component<AudioSource>("Siren")->enabled());
    EXPECT_EQ(GameManager::GameOver, c.gameOver);
  }
}

TEST_F(CutSceneCameraTest, CrashShotDriftsSidewaysWatchingItsSubject) {
  // Level7 is used because its shot watches the object tagged "Remove", which here is Building.
  boot("Level7");
  SceneObject* shot = fire("Crash");
  ASSERT_TRUE(shot);
  const glm::vec3 start = shot->position();
  // Taken before any frame runs, because the shot turns to follow its subject and its right axis
  // turns with it.
  const glm::vec3 right = shot->right();
  realSeconds(10.0f);  // one second of game time
  const glm::vec3 moved = shot->position() - start;
  EXPECT_NEAR(glm::dot(moved, right), 1.0f, 0.1f);
  const glm::vec3 toBuilding = glm::normalize(world.object("Building")->position() - shot->position());
  // A dot product of 0.999 allows roughly 2.6 degrees between the view direction and the building.
  EXPECT_GT(glm::dot(shot->forward(), toBuilding), 0.999f);
}

TEST_F(CutSceneCameraTest, DemolitionShotWithNothingToWatchStillEnds) {
  std::string scene = shotScene;
  // 15 is the exact length of the text being replaced, quotes included; a different count would
  // leave broken JSON behind.
  scene.replace(scene.find(R"("tag": "Remove")"), 15, R"("tag": "Untagged")");
  boot("Level7", scene);
  ASSERT_TRUE(fire("Crash"));
  realSeconds(1.0f);
  EXPECT_TRUE(world.log().contains("no object tagged \"Remove\""));
  // Together with the first second this makes 61, one past the normal length of the Level7 shot.
  realSeconds(60.0f);
  EXPECT_FLOAT_EQ(time().timeScale, 1.0f);
  EXPECT_TRUE(cameraOn());
  EXPECT_EQ(world->findObjectOfType<CarCameraAnimation>(), nullptr);
}

TEST_F(CutSceneCameraTest, AnimatedShotLastsThirtyRealSecondsAndNeverEndsTheMission) {
  // Level6 is the strict choice: a crash shot there sets GameOver, so a false flag at the end
  // shows that this kind of shot leaves it alone.
  boot("Level6");
  ASSERT_TRUE(fire("Arrest"));
  realSeconds(29.0f);
  EXPECT_FLOAT_EQ(time().timeScale, 0.1f);
  EXPECT_FALSE(cameraOn());
  // The checks stand at 29 and 30.5 seconds, on either side of the 30 second end.
  realSeconds(1.5f);
  EXPECT_FLOAT_EQ(time().timeScale, 1.0f);
  EXPECT_FLOAT_EQ(time().fixedDeltaTime, 0.02f);
  EXPECT_TRUE(cameraOn());
  EXPECT_TRUE(hudUsable("HUD"));
  EXPECT_FALSE(GameManager::GameOver);
  EXPECT_EQ(world.object("ArrestCamera(Clone)"), nullptr);
}

TEST_F(CutSceneCameraTest, ShotsOverruleFasterClocksButNotAPause) {
  boot("Level5");
  fire("Crash");
  // The shot gets a frame to set its slow motion before the clock is changed under it.
  world.frames(1);
  time().timeScale = 1.0f;  // something else tries to speed the game up
  world.frames(1);
  EXPECT_FLOAT_EQ(time().timeScale, 0.1f);
  time().timeScale = 1e-5f;  // the pause panel opened during the shot
  // A shot pulls a scale above 0.1 back down but leaves a lower one, so several frames must pass
  // without the pause being lifted.
  world.frames(3);
  EXPECT_FLOAT_EQ(time().timeScale, 1e-5f);
}

// Measured from the first shot, the crash ends at 12 seconds and the arrest, fired at 6, ends at
// 36. The checks fall at 13, when one is still running, and at 38, when both are over.
TEST_F(CutSceneCameraTest, TwoShotsAtOnceKeepTheGameSlowUntilBothEnd) {
  boot("Level5");
  fire("Crash");
  realSeconds(6.0f);
  fire("Arrest");  // 30 real seconds from now
  realSeconds(7.0f);
  // The crash shot has ended and restored normal speed; the other shot slows the game again at once.
  EXPECT_EQ(world->findObjectOfType<CarCameraAnimation>(), nullptr);
  EXPECT_FLOAT_EQ(time().timeScale, 0.1f);
  realSeconds(25.0f);
  EXPECT_FLOAT_EQ(time().timeScale, 1.0f);
}

TEST_F(CutSceneCameraTest, LeavingTheSceneMidShotLeavesNoSlowMotionBehind) {
  boot("Level5");
  fire("Crash");
  realSeconds(2.0f);
  // Only 2 of the 12 seconds have passed, so the shot is removed before its normal end could
  // restore the clock.
  world.switchScene(0);
  world.frames(2);
  EXPECT_FLOAT_EQ(time().timeScale, 1.0f);
  EXPECT_FLOAT_EQ(time().fixedDeltaTime, 0.02f);
}

TEST_F(CutSceneCameraTest, TouchAreaCoversTheScreenWithNoFinger) {
  // The size is set before the scene loads so that it is in place when the component starts. The
  // area and touchId in the scene text differ from the expected values, so a component that kept
  // its loaded data would fail.
  world->screenSize = {1600, 900};
  boot("Level5", R"({"objects": [{"name": "Look", "components": [{"type": "CameraMovement",
      "touchScreen": {"AreaTouch": {"x": 5, "y": 5, "width": 1, "height": 1}, "touchId": 3}}]}]})");
  const TouchScreenVal& area = world.component<CameraMovement>("Look")->touchScreen;
  EXPECT_FLOAT_EQ(area.AreaTouch.x, 0.0f);
  EXPECT_FLOAT_EQ(area.AreaTouch.y, 0.0f);
  EXPECT_FLOAT_EQ(area.AreaTouch.width, 1600.0f);
  EXPECT_FLOAT_EQ(area.AreaTouch.height, 900.0f);
  EXPECT_EQ(area.touchId, -1);
}

}  // namespace
}  // namespace cm
