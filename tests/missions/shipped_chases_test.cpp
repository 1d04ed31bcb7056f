// The chase and vehicle missions as shipped: what each scene wires up works in the real city.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "flow/GameManager.h"
#include "missions/CollisionCar.h"
#include "missions/Level14Manager.h"
#include "platform/core/engine.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

namespace cm {
namespace {

// Boots the real build list at a chosen mission and checks that the objects, messages and
// components in the shipped scenes are wired to one another. The tests send a mission's message to
// the tagged player, let frames pass and look for movement, markers or a mission result. Object
// paths and distances come from the scene files, so renaming or moving something there can fail a
// test without a code change.
class ShippedChasesTest : public ::testing::Test {
 protected:
  // The shipped build list at that mission, a moment in.
  void boot(int mission) {
    // Clears what an earlier boot left before the build list is loaded again.
    world.restart();
    world.loadBuildList(std::string(CM_SOURCE_DIR) + "/scenes/build.json");
    // Missions come after other scenes in the list. Mission 2 gives index 5, which the test then
    // confirms is Level5, and mission 11 gives index 14, confirmed as Level14.
    world.switchScene(mission + 3);
    world.frames(10);
  }
  SceneObject& object(const char* path) { return *world.object(path); }
  SceneObject& player() { return *world->findWithTag("Player"); }
  float apart(const char* a, const char* b) {
    return glm::distance(object(a).position(), object(b).position());
  }

  TestWorld world{{.game = true}};
};

TEST_F(ShippedChasesTest, TheCarChaseStartsWhenTheWalkingTargetCallsIt) {
  boot(2);
  ASSERT_EQ(world.activeSceneName(), "Level5");
  const glm::vec3 parked = object("OpponentCar").position();
  // Two seconds of standing still, to show that the car waits for the call and does not start with
  // the scene.
  world.frames(120);
  EXPECT_LT(glm::distance(object("OpponentCar").position(), parked), 0.5f);
  EXPECT_FALSE(world.component<CollisionCar>("OpponentCar")->enabled());

  // A true result means something on the player handled the message, so a missing component fails
  // here and not later as a car that stands still.
  EXPECT_TRUE(player().sendMessage("Level5ActiveCar"));
  EXPECT_EQ(world.component<Text>("CarHealthHud/ChaseText")->text,
            "Follow the Car and Hit it before it Escapes");
  world.frames(180);
  EXPECT_GT(glm::distance(object("OpponentCar").position(), parked), 10.0f);
  CollisionCar* car = world.component<CollisionCar>("OpponentCar");
  ASSERT_TRUE(car->started());
  // The test rams nothing, so this is the reading at the start of the chase, with the smoke still
  // hidden.
  EXPECT_FLOAT_EQ(car->damage(), 10.0f);
  EXPECT_TRUE(object("CarHealthHud/CarHealth").activeSelf());
  EXPECT_FALSE(object("OpponentCar/Smoke").activeSelf());
}

TEST_F(ShippedChasesTest, PoliceCarsAppearOnCallAndHeadForTheCar) {
  boot(3);
  ASSERT_EQ(world.activeSceneName(), "Level6");
  EXPECT_FALSE(object("PoliceCars").activeSelf());
  EXPECT_TRUE(player().sendMessage("Level6ActivePoliceCars"));
  world.frames(2);
  // Measured two frames after the cars appear, so the comparison covers their driving and not
  // their activation.
  const float before = apart("PoliceCars/PoliceCar1", "ParkedCar1");
  world.frames(180);
  EXPECT_LT(apart("PoliceCars/PoliceCar1", "ParkedCar1"), before - 10.0f);
}

TEST_F(ShippedChasesTest, TheTycoonCashShowsTheWayOut) {
  boot(9);
  ASSERT_EQ(world.activeSceneName(), "Level12");
  EXPECT_FALSE(object("MapPoints/LevelClearMarker").activeSelf());
  EXPECT_TRUE(player().sendMessage("level12UpdatePoint"));
  EXPECT_FALSE(object("MapPoints/CashPoint").activeSelf());
  EXPECT_TRUE(object("MapPoints/ExitPoint").activeSelf());
  EXPECT_TRUE(object("MapPoints/LevelClearMarker").activeSelf());
}

TEST_F(ShippedChasesTest, TheZoneHoldsThePlayerAtTheStartAndTheClearInside) {
  boot(11);
  ASSERT_EQ(world.activeSceneName(), "Level14");
  EXPECT_TRUE(object("FlyOverCamera").activeSelf());
  EXPECT_FLOAT_EQ(world.component<CanvasGroup>("ZoneHud")->alpha, 0.0f);
  // Eleven seconds, enough for the fly-over to finish and hand over to the zone display.
  world.frames(11 * 60);
  EXPECT_FALSE(object("FlyOverCamera").activeSelf());
  EXPECT_FLOAT_EQ(world.component<CanvasGroup>("ZoneHud")->alpha, 1.0f);
  // The start point and the level-clear trigger both lie inside the zone.
  Level14Manager::startCounting = true;
  world.frames(30);
  EXPECT_FALSE(GameManager::GameOver);
  // The zone's end is its last target; the hidden walk-in trigger is shown as the other missions' ends are.
  object("LevelClear").setActive(true);
  // The player is placed on the trigger and the win is left to the running world, which checks the
  // trigger's real position and size as well as its script.
  player().setPosition(object("LevelClear").position());
  world.frames(30);
  EXPECT_FALSE(GameManager::GameOver);
  EXPECT_TRUE(GameManager::LevelWon);
}

}  // namespace
}  // namespace cm
