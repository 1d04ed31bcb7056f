// The shipped missions that end through this folder's components: Level3's checkpoints, Level7's targets,
// Level9's wave and ambush, and the objective panel every mission carries.
#include <gtest/gtest.h>

#include <string>

#include <glm/geometric.hpp>

#include "combat/EnemyAI.h"
#include "flow/GameManager.h"
#include "flow/Menu.h"
#include "flow/ProfileStore.h"
#include "missions/CheckPoints.h"
#include "missions/InstantiateEnemies.h"
#include "missions/TriggerAction.h"
#include "missions/TriggeringPlayer.h"
#include "platform/core/engine.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/media/animator.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

namespace cm {
namespace {

// Each test boots one shipped scene and then places objects by hand instead of playing the
// mission. The scene's own components must react within the frames the test runs, so a failure can
// come from the scene's data as well as from the code.
class MissionLevelsTest : public ::testing::Test {
 protected:
  // The two flags are static and outlive a TestWorld, so they are lowered before the scene starts.
  // A leftover true in attackNow would end the wait loop of the Level9 test after zero frames.
  void boot(int buildIndex) {
    GameManager::LevelCleared = false;
    EnemyAI::attackNow = false;
    world.startShippedScene(buildIndex);
    world.frames(5);
  }
  // Lowered again for tests that run later in the same program without going through boot().
  void TearDown() override { EnemyAI::attackNow = false; }
  bool shown(const char* path) { return world.object(path)->activeInHierarchy(); }
  bool clearedPanelOpen() { return world.component<Menu>("Panels/LevelClearedPanel")->isOpen(); }

  TestWorld world{{.game = true}};
};

TEST_F(MissionLevelsTest, Level3TheCarDrivesTheChainInOrderAndParksAtItsEnd) {
  boot(3);
  ASSERT_EQ(world.activeSceneName(), "Level3");
  // The player sitting in the car is what tags it; stand in for the seat here.
  SceneObject& car = *world.object("ParkedCar2");
  car.setTag("Vehicle");
  auto& chain = *world.component<CheckPoints>("CheckPoints");
  EXPECT_FALSE(shown("ParkingLevelClear"));
  const char* order[] = {"CheckPoints/CheckPoint1", "CheckPoints/CheckPoint2", "CheckPoints/CheckPoint3",
                         "CheckPoints/EndPoint"};
  // Each pass checks that point i is shown and active before the car jumps to it, and that it is
  // hidden afterwards. Index 3 is EndPoint, so the parking spot may appear only after the fourth
  // pass.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(order[i]);
    EXPECT_TRUE(shown(order[i]));
    EXPECT_EQ(chain.activeIndex(), i);
    car.setPosition(world.object(order[i])->position() + glm::vec3(0, 1, 0));
    world.frames(3);
    EXPECT_FALSE(shown(order[i]));
  }
  EXPECT_TRUE(shown("ParkingLevelClear"));
  // Finishing the chain only reveals the parking spot; the car still has to reach it, so the flag
  // must be down here.
  EXPECT_FALSE(GameManager::LevelCleared);
  car.setPosition(world.object("ParkingLevelClear")->position() + glm::vec3(0, 1, 0));
  world.frames(150);
  EXPECT_TRUE(clearedPanelOpen());
}

TEST_F(MissionLevelsTest, Level7ShowsTheLevelEndWhenTheLastTargetIsGone) {
  boot(7);
  EXPECT_FALSE(shown("LevelClear"));
  // Two of the three targets go first, to prove that the level end does not appear while one is
  // left.
  for (const char* target : {"Targets/Target1", "Targets/Target2"}) world->destroy(*world.object(target));
  world.frames(3);
  EXPECT_FALSE(shown("LevelClear"));
  world->destroy(*world.object("Targets/Target3"));
  world.frames(3);
  EXPECT_TRUE(shown("LevelClear"));
  world->findWithTag("Player")->setPosition(world.object("LevelClear")->position());
  world.frames(20);
  EXPECT_TRUE(clearedPanelOpen());
}

TEST_F(MissionLevelsTest, Level9TheWaveEndsWithItsFourthDeathAndTheOpponentCarRunsIntoTheAmbush) {
  boot(9);
  auto& wave = *world->findWithTag("Instantiate")->getComponent<InstantiateEnemies>();
  EXPECT_FALSE(shown("LevelClear"));
  for (int death = 0; death < 4; ++death) {
    // Picked before InstantiateEnemy() runs, so the object destroyed below is one that already
    // stood there, not one the call may have added.
    SceneObject* dying = world->findWithTag("Target");
    ASSERT_TRUE(dying) << "death " << death;
    wave.InstantiateEnemy();
    world->destroy(*dying);
    world.frames(2);
  }
  EXPECT_EQ(world->countWithTag("Target"), 0);
  EXPECT_TRUE(shown("LevelClear"));

  // The opponent car drives its route into the ambush on its own.
  SceneObject& car = *world.object("OpponentCar");
  // Waits at most 1200 frames, 20 seconds at 60 a second, and steps one at a time so the checks
  // below see the car just as the ambush starts.
  for (int frame = 0; frame < 60 * 20 && !EnemyAI::attackNow; ++frame) world.frames(1);
  ASSERT_TRUE(EnemyAI::attackNow);
  EXPECT_FALSE(car.getComponent<TrafficDriver>()->enabled());
  EXPECT_EQ(car.getComponent<Rigidbody>()->constraints, static_cast<int>(FreezeAll));
  // The wave left no targets, so both of these came with the ambush.
  EXPECT_EQ(world->countWithTag("Target"), 2);
  for (const char* door : {"Ambush/Door1", "Ambush/Door2"}) {
    bool someoneThere = false;
    // Searches all the targets, so the test does not depend on which enemy stands at which door.
    for (SceneObject* enemy : world->findAllWithTag("Target"))
      someoneThere |= glm::distance(enemy->position(), world.object(door)->position()) < 1e-3f;
    EXPECT_TRUE(someoneThere) << door;
  }
  // Frozen where it stopped.
  const glm::vec3 stopped = car.position();
  world.frames(60);
  EXPECT_LT(glm::distance(car.position(), stopped), 0.05f);
}

TEST_F(MissionLevelsTest, Level9TheLookoutShowsItsDisplayAndSteersToTheNearerCover) {
  boot(9);
  SceneObject& player = *world->findWithTag("Player");
  EXPECT_FALSE(world.object("Lookout/VehicleDisplay")->activeSelf());
  player.setPosition(world.object("Lookout")->position());
  world.frames(3);
  EXPECT_TRUE(world.object("Lookout/VehicleDisplay")->activeSelf());
  // Half a unit from Cover2, which makes it the nearer cover; the expected index 1 counts from
  // zero.
  player.setPosition(world.object("Lookout/Cover2")->position() + glm::vec3(0.5f, 0, 0));
  auto& lookout = *world.component<TriggeringPlayer>("Lookout");
  ASSERT_TRUE(lookout.callOperation("PositionCalled"));
  EXPECT_EQ(lookout.targetIndex(), 1);
  // The cover spot's action is there for the character to read.
  auto& action = *world.component<TriggerAction>("Lookout/CoverAction");
  EXPECT_EQ(action.message, "TakeCover");
  EXPECT_EQ(action.target.get(), world.object("Lookout/Cover1"));
}

// The objective popup shows the mission's own name and objective, only once asked, and OK puts it away.
TEST_F(MissionLevelsTest, TheObjectivePanelOpensFromItsInfoButtonAndItsOkClosesIt) {
  // Stored before boot() so the selection is already there when the scene starts.
  ProfileStore::WriteInt("MissionSelected", 1);
  boot(3);
  auto& animator = *world.component<Animator>("Canvas/HUD/ObjectivePanel");
  auto& group = *world.component<CanvasGroup>("Canvas/HUD/ObjectivePanel");
  EXPECT_EQ(world.component<Text>("Canvas/HUD/ObjectivePanel/Title")->text, "Harbour Run");
  // Compared with the stored string, not a literal, so rewording the objective does not break the
  // test.
  EXPECT_EQ(world.component<Text>("Canvas/HUD/ObjectivePanel/ObjectiveText")->text,
            ProfileStore::ReadString("LevelObjective"));
  EXPECT_FALSE(animator.getBool("StartMission"));
  EXPECT_FLOAT_EQ(group.alpha, 0.0f) << "hidden until asked for";
  world.tap("Canvas/HUD/InfoButton");
  world.frames(20);
  EXPECT_TRUE(animator.getBool("StartMission"));
  EXPECT_FLOAT_EQ(group.alpha, 1.0f);
  EXPECT_FALSE(world.object("Canvas/HUD/InfoButton")->activeSelf());
  world.tap("Canvas/HUD/ObjectivePanel/CloseButton");
  world.frames(20);
  EXPECT_FALSE(animator.getBool("StartMission"));
  EXPECT_FLOAT_EQ(group.alpha, 0.0f) << "OK closes it";
  // Zero alpha only makes the group invisible; with blocksRaycasts still on, it would go on
  // catching taps meant for what lies beneath.
  EXPECT_FALSE(group.blocksRaycasts);
  EXPECT_TRUE(world.object("Canvas/HUD/InfoButton")->activeSelf());
}

}  // namespace
}  // namespace cm
