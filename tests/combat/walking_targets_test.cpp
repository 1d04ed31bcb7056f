// Walking mission targets: what a kill does in each mission, shots to kill, fleeing along run points,
// and walkers halted at their waypoints.
#include <gtest/gtest.h>

#include <string>

#include "combat/MovingOnTerrain.h"
#include "combat/RunPoint.h"
#include "combat/UpdatingPoints.h"
#include "combat/pistolFirePolice.h"
#include "flow/GameManager.h"
#include "platform/core/engine.h"
#include "platform/media/animator.h"
#include "platform/ui/ui_canvas.h"
#include "support/harness.h"

namespace cm {
namespace {

// One string holds two components, so it has to be spliced into a components array as it stands.
// Run outranks Walk: the step to Walking also asks for Run to be off, so a walker with both flags
// set goes to Running. RootMotion turns those states into movement, 1 unit a second walking and 5
// running, and the distances expected below rest on these two numbers.
constexpr const char* walkerAnimator = R"({"type": "Animator", "controller": {
    "parameters": [{"name": "Walk", "type": "bool"}, {"name": "Run", "type": "bool"}],
    "layers": [{"states": [{"name": "Idle"}, {"name": "Walking"}, {"name": "Running"}], "transitions": [
      {"to": "Running", "conditions": [{"parameter": "Run", "mode": "If"}]},
      {"to": "Walking", "conditions": [{"parameter": "Walk", "mode": "If"}, {"parameter": "Run", "mode": "IfNot"}]},
      {"to": "Idle", "conditions": [{"parameter": "Walk", "mode": "IfNot"}, {"parameter": "Run", "mode": "IfNot"}]}]}]}},
  {"type": "RootMotion", "paces": [{"state": "Walking", "speed": 1}, {"state": "Running", "speed": 5}]})";

// A target at the origin walking toward +z; its run point lies toward +x.
std::string TargetScene(const std::string& tag, int health) {
  // The tag, the animator and the health are pasted into raw text, so the tag must hold no quotes.
  // What a kill may switch on starts inactive, while Previous and Camera start active, so a change
  // in either direction shows up. Walker has no position and stands at the origin.
  return std::string(R"({"objects": [
    {"name": "Player", "tag": "Player", "position": [0, 0, -30], "components": [
      {"type": "LastKillTarget", "mainCamera": "Camera", "canvas1": "Hud"},
      {"type": "UpdateMapPoints", "pointActive": "MapArrow", "level6PoliceCars": "Police"}]},
    {"name": "Camera", "tag": "MainCamera"},
    {"name": "Hud", "components": [{"type": "CanvasGroup"}]},
    {"name": "MapArrow", "active": false},
    {"name": "Police", "active": false},
    {"name": "Previous"}, {"name": "Next", "active": false}, {"name": "Clear", "active": false},
    {"name": "Car", "active": false},
    {"name": "Ahead", "position": [0, 0, 40]}, {"name": "Back", "position": [0, 0, -40]},
    {"name": "Run", "position": [40, 0, 0]}, {"name": "Run2", "position": [40, 0, 40]},
    {"name": "Walker", "tag": ")") +
         tag + R"(", "components": [)" + walkerAnimator + R"(,
      {"type": "MovingOnTerrain", "healthCounter": )" +
         std::to_string(health) + R"(, "movingPoints": ["Ahead", "Back"],
        "ragdoll": "ragdoll", "runPoint": "Run", "runPoint2": "Run2", "gun": "gun", "money": "money",
        "previousPoint": "Previous", "nextPoint": "Next", "levelClearPoint": "Clear", "setActiveCar": "Car",
        "animatedCamera": "killCamera"}]}],
    "templates": [{"id": "ragdoll", "name": "Ragdoll"}, {"id": "gun", "name": "Gun"},
      {"id": "money", "name": "Money"}, {"id": "killCamera", "name": "KillCamera"}]})";
}

class WalkingTargetTest : public ::testing::Test {
 protected:
  // Tests that load a scene without boot depend on this reset, since bootFlee and loadText leave
  // the flags alone.
  void SetUp() override { resetFlags(); }
  // The flags outlive a scene, so each boot starts them over.
  static void resetFlags() {
    GameManager::GameOver = false;
    pistolFirePolice::startFiring = false;
  }
  // The scene as it runs under that mission's name.
  MovingOnTerrain& boot(const std::string& scene, const std::string& tag = "Target", int health = 50) {
    // A kill in one case would otherwise leak into the next. In the running-over test Level6 sets
    // startFiring, and Level5 after it expects false.
    resetFlags();
    world.restart();
    // The build list has one entry, so index 0 is this scene whatever mission name it carries.
    world.setBuildList({{scene, world.writeFile("targets.json", TargetScene(tag, health))}});
    world.switchScene(0);
    // Two frames let the components start before a test acts. The log is cleared after them, so
    // the line counts cover just what the test itself does. The reference returned belongs to this
    // scene and must not be used after the next boot.
    world.frames(2);
    world.log().clear();
    return *world.component<MovingOnTerrain>("Walker");
  }
  // Log lines that read exactly so.
  int logged(const std::string& line) {
    int n = 0;
    // The whole line must match, so "Human" does not count a longer line that merely contains the
    // word.
    for (const std::string& l : world.log().lines()) n += l == line ? 1 : 0;
    return n;
  }
  int count(const char* name) {
    int n = 0;
    // A removed object stays in the list until a frame has run, so those waiting for removal are
    // left out. This makes the count right in the very frame of the kill.
    for (SceneObject* o : world->allObjects()) n += o->name() == name && !o->pendingRemoval() ? 1 : 0;
    return n;
  }
  // The object must exist, because the result is used without a null check. Inactive objects are
  // found too, which the checks on Next and Clear need.
  bool shown(const char* name) { return world.object(name)->activeSelf(); }
  // Covers both stages of a removal: still listed but pending in the frame of the kill, and absent
  // once a frame has run.
  bool walkerGone() { return !world.object("Walker") || world.object("Walker")->pendingRemoval(); }
  Animator& animator() { return *world.component<Animator>("Walker"); }

  TestWorld world{{.game = true}};
};

TEST_F(WalkingTargetTest, AKillDoesWhatItsMissionAsks) {
  struct Case {
    const char* scene;
    bool runs, gun, money, markers, levelClear, car, killShot, mapMoved, police;
  };
  // The table is the specification, one row per mission. Level3 and Level9 differ just in
  // levelClear. Level4 is the one row where the target does not break into a run, and the one
  // where a shot leaves a gun.
  const Case cases[] = {
      // scene     runs   gun    money  markers clear  car    shot   map    police
      {"Level3", true, false, false, true, true, false, true, false, false},
      {"Level4", false, true, false, false, false, false, false, false, false},
      {"Level5", true, false, false, true, false, true, true, true, false},
      {"Level6", true, false, false, false, false, false, false, true, true},
      {"Level9", true, false, false, true, false, false, true, false, false},
      {"Level11", true, false, false, false, false, false, false, false, false},
      {"Level12", true, false, true, false, false, false, false, false, false},
  };
  // The mission name is all that differs between the rounds. Scene, health and tag stay the same,
  // so a difference in outcome comes from the name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    MovingOnTerrain& target = boot(c.scene);
    // Taken before the shot, because the frames in boot may already have moved the walker off the
    // origin. The money and the kill camera are checked relative to this point.
    const glm::vec3 at = world.object("Walker")->position();
    // The default health of 50 is one shot's worth, so this call is the kill.
    target.DecreaseHealth();
    EXPECT_TRUE(pistolFirePolice::startFiring);
    // The animator can still be read here, since the dead walker is just pending removal until the
    // next frame.
    EXPECT_EQ(animator().getBool("Run"), c.runs);
    EXPECT_EQ(animator().getBool("Walk"), !c.runs);
    EXPECT_EQ(count("Ragdoll"), 1);
    EXPECT_TRUE(walkerGone());
    EXPECT_EQ(count("Gun"), c.gun ? 1 : 0);
    EXPECT_EQ(count("Money"), c.money ? 1 : 0);
    if (c.money) {
      // The money appears one unit above the spot where the target died.
      EXPECT_EQ(world.object("Money")->position(), at + glm::vec3(0, 1, 0));
    }
    // A mission with markers swaps them: Previous goes off and Next comes on. Without markers both
    // stay as the scene made them.
    EXPECT_EQ(shown("Previous"), !c.markers);
    EXPECT_EQ(shown("Next"), c.markers);
    // The main camera goes dark for the markers or for the kill shot. The table sets both in
    // Level3, Level5 and Level9, and in the other four missions the camera stays on.
    EXPECT_EQ(shown("Camera"), !c.markers && !c.killShot);
    EXPECT_EQ(shown("Clear"), c.levelClear);
    EXPECT_EQ(shown("Car"), c.car);
    EXPECT_EQ(count("KillCamera"), c.killShot ? 1 : 0);
    if (c.killShot) {
      SceneObject& shot = *world.object("KillCamera");
      EXPECT_EQ(shot.position(), at + glm::vec3(2, 4, 4));
      // Both vectors have length one, so their dot product is 1 when they point the same way. The
      // tolerance allows for rounding in the rotation.
      const glm::vec3 toRagdoll = glm::normalize(world.object("Ragdoll")->position() - shot.position());
      EXPECT_NEAR(glm::dot(shot.forward(), toRagdoll), 1.0f, 1e-4f) << "the shot looks at the body";
      // The kill shot fades the hud out completely through its group's alpha. The hud object
      // itself is not what is checked.
      EXPECT_FLOAT_EQ(world.component<CanvasGroup>("Hud")->alpha, 0.0f);
    } else {
      EXPECT_FLOAT_EQ(world.component<CanvasGroup>("Hud")->alpha, 1.0f);
    }
    EXPECT_EQ(shown("MapArrow"), c.mapMoved);
    EXPECT_EQ(shown("Police"), c.police);
    // One line per kill, whatever the mission pays out.
    EXPECT_EQ(logged("Cash3DModel"), 1);
    // The pending removal is carried out by running a frame, and after it the lookup returns null.
    world.frames(1);
    EXPECT_EQ(world.object("Walker"), nullptr);
  }
}

TEST_F(WalkingTargetTest, AHuman2TargetLeavesOnlyItsRagdollWhateverTheMission) {
  // Between them these missions cover the effects a Target kill can have: the clear point in
  // Level3, the gun in Level4, the car in Level5, the police in Level6 and the money in Level12.
  // With the other tag none of them may appear.
  for (const char* scene : {"Level3", "Level4", "Level5", "Level6", "Level12"}) {
    SCOPED_TRACE(scene);
    boot(scene, "Human2").DecreaseHealth();
    EXPECT_EQ(count("Ragdoll"), 1);
    EXPECT_TRUE(walkerGone());
    // Counts are not negative, so a sum of zero proves that all three are absent.
    EXPECT_EQ(count("Gun") + count("Money") + count("KillCamera"), 0);
    EXPECT_TRUE(shown("Previous") && shown("Camera"));
    EXPECT_FALSE(shown("Next") || shown("Clear") || shown("Car") || shown("MapArrow") || shown("Police"));
  }
}

TEST_F(WalkingTargetTest, FiftyAShotAndShotsAfterDeathDoNothing) {
  // Shots needed are the health divided by 50, rounded up. With 120 the health runs 70, 20, -30,
  // so the third shot kills; 100 reaches exactly 0 at the second, which already counts as dead.
  for (const auto& [health, shots] : {std::pair{100, 2}, std::pair{120, 3}, std::pair{50, 1}}) {
    SCOPED_TRACE(health);
    MovingOnTerrain& target = boot("Level9", "Target", health);
    // Fires all but the last shot, so the checks below see a wounded target that is still in the
    // scene. With health 50 the loop does not run at all.
    for (int shot = 1; shot < shots; ++shot) target.DecreaseHealth();
    EXPECT_FALSE(walkerGone());
    EXPECT_EQ(count("Ragdoll"), 0);
    target.DecreaseHealth();
    EXPECT_TRUE(walkerGone());
    // A second bullet in the same frame finds the target dead.
    target.DecreaseHealth();
    // The reference was still good for that extra call because no frame had run. Ragdoll, camera
    // and log line would each count two if the dead target reacted again.
    EXPECT_EQ(count("Ragdoll"), 1);
    EXPECT_EQ(count("KillCamera"), 1);
    EXPECT_EQ(logged("Cash3DModel"), 1);
  }
}

TEST_F(WalkingTargetTest, RunningOverTheTargetKillsItOnlyWhereTheMissionSaysSo) {
  struct Case {
    const char* scene;
    bool dies, police;
  };
  // Level6 pays differently by cause of death: run over it leaves a gun, as checked below, while a
  // shot there leaves none. Level5 comes last so that its unharmed target follows two deadly
  // cases.
  for (const Case c :
       {Case{"Level4", true, false}, Case{"Level6", true, true}, Case{"Level5", false, false}}) {
    SCOPED_TRACE(c.scene);
    MovingOnTerrain& target = boot(c.scene);
    SceneObject& car = world->createObject("PlayersCar");
    // The two bodies differ in nothing but name and tag, so the tag decides which of them can
    // kill.
    car.setTag("Vehicle");
    SceneObject& passerBy = world->createObject("PasserBy");
    passerBy.setTag("Human");
    // The harmless contact comes first, while the target is alive, so that it is logged in all
    // three missions.
    target.HitBy(passerBy);
    EXPECT_FALSE(walkerGone());
    target.HitBy(car);
    target.HitBy(car);  // the other contacts of the same crash
    EXPECT_EQ(walkerGone(), c.dies);
    EXPECT_EQ(count("Gun"), c.dies ? 1 : 0);
    EXPECT_EQ(count("Ragdoll"), c.dies ? 1 : 0);
    EXPECT_EQ(pistolFirePolice::startFiring, c.dies);
    EXPECT_EQ(logged("InsideColliderFunction"), c.dies ? 1 : 0);
    EXPECT_EQ(shown("Police"), c.police);
    EXPECT_EQ(shown("MapArrow"), c.police);
    EXPECT_EQ(logged("Human"), 1);
    // In Level4 and Level6 the first contact logs and kills, and the second finds a dead target
    // and logs nothing, giving 1. In Level5 the target survives both contacts, giving 2.
    EXPECT_EQ(logged("Vehicle"), c.dies ? 1 : 2) << "every body that touches a live target is named";
  }
}

// The walk and the run are the animator's: the target walks toward its first waypoint, runs for the
// run point when shot, turns at a run point's volume and escapes at the run points' second pass.
constexpr const char* fleeScene = R"({"objects": [
  {"name": "Camera", "tag": "MainCamera"},
  {"name": "Ahead", "position": [0, 1, 40]},
  {"name": "Run", "position": [20, 1, 0]}, {"name": "Run2", "position": [20, 1, 40]},
  {"name": "RunPoint1", "position": [10, 1, 0], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [2, 4, 6]}, {"type": "RunPoint", "counterRun": 2}]},
  {"name": "RunPoint2", "position": [10, 1, 20], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [12, 4, 2]}, {"type": "RunPoint", "counterRun": 2}]},
  {"name": "Walker", "tag": "Target", "position": [0, 1, 0], "components": [%ANIMATOR%,
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "CapsuleCollider"},
    {"type": "MovingOnTerrain", "healthCounter": 100, "movingPoints": ["Ahead"], "runPoint": "Run",
     "runPoint2": "Run2", "ragdoll": "ragdoll"}]}],
  "templates": [{"id": "ragdoll", "name": "Ragdoll"}]})";

class FleeingTargetTest : public WalkingTargetTest {
 protected:
  MovingOnTerrain& bootFlee() {
    std::string text = fleeScene;
    // The placeholder is ten characters long and occurs once in this scene. Until it is replaced
    // the text is not valid JSON.
    text.replace(text.find("%ANIMATOR%"), 10, walkerAnimator);
    // The flags are not reset here. SetUp does it for the first boot, and a test that boots again
    // must clear GameOver itself.
    world.restart();
    world.setBuildList({{"Level9", world.writeFile("flee.json", text)}});
    world.switchScene(0);
    world.frames(2);
    return *world.component<MovingOnTerrain>("Walker");
  }
  SceneObject& walker() { return *world.object("Walker"); }
};

TEST_F(FleeingTargetTest, ShotOnceItRunsPastTheFirstRunPointAndDiesAtTheSecondShot) {
  MovingOnTerrain& target = bootFlee();
  world.frames(60);
  // Sixty frames at 1 unit a second make 1 unit. The two frames from the boot can add a thirtieth,
  // well within the tolerance.
  EXPECT_NEAR(walker().position().z, 1.0f, 0.1f) << "one second of walking toward the waypoint";
  EXPECT_NEAR(walker().position().x, 0.0f, 1e-3f);
  // Health goes from 100 to 50, so the target lives and flees.
  target.DecreaseHealth();
  world.frames(60);  // about five units toward the run point, into the first run point's volume
  EXPECT_GT(walker().position().x, 4.0f);
  // The first volume spans x 9 to 11 and z -3 to 3. A second of running brings the walker to about
  // x 5, so the loop allows up to two more seconds and stops at the first pass.
  int frames = 0;
  while (RunPoint::counter == 0 && frames++ < 120) world.frames(1);
  ASSERT_EQ(RunPoint::counter, 1);
  EXPECT_FALSE(GameManager::GameOver);
  const glm::vec3 turned = walker().position();
  world.frames(30);
  const glm::vec3 step = walker().position() - turned;
  // Before the turn z was falling from 1 toward the 0 of Run, so a clear rise proves the new
  // heading. Half a second at 5 units is 2.5 units, nearly all of it along z, which leaves ample
  // slack.
  EXPECT_GT(step.z, 0.5f) << "turned toward runPoint2";
  target.DecreaseHealth();
  world.frames(1);
  EXPECT_EQ(world.object("Walker"), nullptr);
  EXPECT_NE(world.object("Ragdoll"), nullptr);
  // One pass of the two that counterRun asks for is not an escape.
  EXPECT_FALSE(GameManager::GameOver);
}

TEST_F(FleeingTargetTest, ATargetLeftAliveEscapesAtTheSecondPassOfAnyWalker) {
  MovingOnTerrain& target = bootFlee();
  target.DecreaseHealth();
  // The limit is twenty seconds of frames. From about x 9 the line to Run2 at x 20, z 40 crosses z
  // 20 near x 14.5, inside the second volume's span of 4 to 16, so the run does pass through it.
  int frames = 0;
  while (!GameManager::GameOver && frames++ < 60 * 20) world.frames(1);
  EXPECT_TRUE(GameManager::GameOver) << "ran through both run points";
  EXPECT_EQ(RunPoint::counter, 2);

  // A pedestrian's pass counts as well; anything else does not.
  GameManager::GameOver = false;
  bootFlee();
  EXPECT_EQ(RunPoint::counter, 0) << "starting run points reset the count";
  RunPoint& first = *world.component<RunPoint>("RunPoint1");
  SceneObject& pedestrian = world->createObject("Pedestrian");
  pedestrian.setTag("Human");
  SceneObject& car = world->createObject("Car");
  car.setTag("Vehicle");
  // The car goes first: had it been counted, the pedestrian's pass would bring the counter to 2
  // instead of 1.
  first.Enter(car);
  first.Enter(pedestrian);
  EXPECT_EQ(RunPoint::counter, 1);
  EXPECT_FALSE(GameManager::GameOver) << "only the target escapes";
  // The second pass reaches counterRun, and this time a Target makes it, so the game ends.
  first.Enter(walker());
  EXPECT_TRUE(GameManager::GameOver);
}

constexpr const char* waypointScene = R"({"objects": [
  {"name": "A", "position": [0, 0, 10]}, {"name": "B", "position": [10, 0, 0]}, {"name": "C", "position": [-10, 0, 0]},
  {"name": "Waypoint", "components": [{"type": "UpdatingPoints"}]},
  {"name": "First", "tag": "Human2", "components": [%ANIMATOR%, {"type": "MovingOnTerrain", "movingPoints": ["A", "B", "C"]}]},
  {"name": "Second", "tag": "Human2", "components": [%ANIMATOR%, {"type": "MovingOnTerrain", "movingPoints": ["A", "B", "C"]}]},
  {"name": "Stranger", "tag": "Target", "components": [%ANIMATOR%, {"type": "MovingOnTerrain", "movingPoints": ["A", "B", "C"]}]}
]})";

TEST_F(WalkingTargetTest, AWaypointHaltsAHuman2WalkerTwoSecondsAndTheLastOneInWalksOn) {
  std::string text = waypointScene;
  // The scene has three placeholders, so it searches until none is left. The loop ends because the
  // inserted text does not contain the placeholder.
  for (std::size_t at; (at = text.find("%ANIMATOR%")) != std::string::npos;)
    text.replace(at, 10, walkerAnimator);
  world.loadText(text);
  world.frames(2);
  UpdatingPoints& waypoint = *world.component<UpdatingPoints>("Waypoint");
  auto walking = [&](const char* name) { return world.component<Animator>(name)->getBool("Walk"); };
  // How squarely the walker faces that waypoint.
  auto facing = [&](const char* name, const char* point) {
    SceneObject& walker = *world.object(name);
    glm::vec3 toward = world.object(point)->position() - walker.position();
    // Height is dropped so that just the heading is compared: 1 is straight at the point, -1
    // straight away from it.
    toward.y = 0.0f;
    return glm::dot(walker.forward(), glm::normalize(toward));
  };

  waypoint.Enter(*world.object("Stranger"));
  EXPECT_TRUE(walking("Stranger")) << "only Human2 walkers stop here";
  waypoint.Enter(*world.object("First"));
  EXPECT_FALSE(walking("First"));
  // First came in at 0 s and would be due at 2 s; Second comes in at 1 s and is due at 3 s. The
  // checks below fall at 2.5 s, when only First's time has passed, and at about 3.2 s, when both
  // have.
  world.frames(60);  // one second later the second walker comes in and takes the first one's place
  waypoint.Enter(*world.object("Second"));
  EXPECT_FALSE(walking("Second"));
  world.frames(90);  // past the first walker's two seconds
  EXPECT_FALSE(walking("First"));
  EXPECT_FALSE(walking("Second"));
  world.frames(40);  // past the second walker's two seconds
  EXPECT_TRUE(walking("Second"));
  EXPECT_FALSE(walking("First")) << "replaced, it stays halted";
  // C lies on the opposite side from B, so skipping a waypoint would give about -1 here.
  EXPECT_NEAR(facing("Second", "B"), 1.0f, 1e-4f) << "on to its second waypoint, none skipped";
  EXPECT_NEAR(facing("First", "A"), 1.0f, 1e-4f);
}

}  // namespace
}  // namespace cm
