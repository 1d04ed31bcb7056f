// Every mission scene as shipped carries a working in-mission front end.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <stdexcept>

#include "combat/PlayerHealthbar.h"
#include "flow/GameManager.h"
#include "flow/LevelSelection.h"
#include "flow/Menu.h"
#include "flow/ProfileStore.h"
#include "flow/Timer.h"
#include "missions/LevelClear.h"
#include "platform/core/engine.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/navigation/navigation_system.h"
#include "support/harness.h"
#include "vehicles/BikeComponents.h"
#include "vehicles/CarComponents.h"

namespace cm {
namespace {

class MissionScenesTest : public ::testing::Test {
 protected:
  // The shipped build list, at that scene, half a second in.
  void boot(int buildIndex) {
    world.restart();
    world.startShippedScene(buildIndex);
    world.frames(30);
  }
  // The scene's level-clear trigger, shown or not.
  SceneObject& levelClearObject() {
    for (SceneObject* o : world->allObjects())
      if (o->getComponent<LevelClear>()) return *o;
    throw std::runtime_error("no LevelClear in " + world.activeSceneName());
  }
  bool open(const char* path) {
    auto* panel = world.component<Menu>(path);
    return panel && panel->isOpen();
  }

  TestWorld world{{.game = true}};
};

TEST_F(MissionScenesTest, EachMissionPausesLosesAndClearsThroughItsPanels) {
  const std::set<std::string> timed{"Level3", "Level8", "Level10", "Level11", "Level13"};
  for (int index = 3; index <= 15; ++index) {
    SCOPED_TRACE("build index " + std::to_string(index));
    // Pause from the HUD button and resume from the pause panel.
    boot(index);
    const std::string scene = world.activeSceneName();
    EXPECT_EQ(world->findObjectOfType<Timer>() != nullptr, timed.count(scene) == 1);
    EXPECT_TRUE(std::regex_match(world->find("Canvas/HUD/Clock")->getComponent<Text>()->text,
                                 std::regex("[0-9]{2}:[0-9]{2}")));
    ASSERT_TRUE(world->findWithTag("Player"));
    world.tap("Canvas/HUD/Controls/PauseButton");
    EXPECT_TRUE(GameManager::GamePaused);
    world.frames(20);
    world.tap("Panels/PausePanel/ResumeButton");
    EXPECT_FALSE(GameManager::GamePaused);
    EXPECT_FLOAT_EQ(world->time().timeScale, 1.0f);

    // Five hits kill the player and open the game-over panel.
    auto* health = world->findWithTag("HealthBar")->getComponent<PlayerHealthbar>();
    for (int hit = 0; hit < 5; ++hit) health->DecreasingHealth();
    world.frames(2);
    EXPECT_TRUE(open("Panels/GameOverPanel"));
    EXPECT_EQ(ProfileStore::ReadInt("adss_gameover"), 1);

    // The player arriving clears the level; Next loads the following scene.
    boot(index);
    // Walking into the level-clear trigger through the physics world. A mission that shows its
    // level-clear object only at its finishing event (the robbery) gets it shown as that event would.
    SceneObject& end = levelClearObject();
    end.setActive(true);
    world->findWithTag("Player")->setPosition(end.position());
    world.frames(20);
    EXPECT_TRUE(open("Panels/LevelClearedPanel"));
    EXPECT_EQ(ProfileStore::ReadInt("MissionSelected"), index - 2);
    world.tap("Panels/LevelClearedPanel/NextButton");
    world.frames(60 + 20);
    EXPECT_EQ(world.activeScene(), index + 1);
  }
}

}  // namespace
}  // namespace cm

namespace cm {
namespace {

TEST_F(MissionScenesTest, TheSharedCityHasWalkableStreetsParkedVehiclesAndTraffic) {
  boot(3);
  TrafficManager* traffic = TrafficManager::manager.get();
  ASSERT_TRUE(traffic);
  EXPECT_EQ(traffic->player.get(), world->findWithTag("Player"));
  EXPECT_EQ(traffic->playerCamera.get(), world->findWithTag("MainCamera"));
  for (const char* name : {"ParkedCar1", "ParkedCar2", "ParkedCar3", "ParkedCar4"})
    EXPECT_TRUE(world->find(name) && world->find(name)->getComponent<CarComponents>()) << name;
  for (const char* name : {"ParkedBike1", "ParkedBike2"})
    EXPECT_TRUE(world->find(name) && world->find(name)->getComponent<BikeComponents>()) << name;
  // The spawner tops the street traffic up to its limit, each car with a driver at the wheel.
  world.frames(600);
  EXPECT_EQ(traffic->currentVehicles, traffic->maxVehicles);
  int driven = 0;
  for (auto* driver : world->findObjectsOfType<TrafficDriver>()) {
    auto* seat = driver->object().getComponent<CarComponents>();
    driven += seat && seat->driver && driver->enabled() ? 1 : 0;
  }
  EXPECT_EQ(driven, traffic->maxVehicles);
  // Streets are walkable; the inside of a block is not.
  NavigationSystem& nav = NavigationSystem::Of(world.engine());
  EXPECT_TRUE(nav.samplePosition(world.engine(), {0.0f, 0.0f, 40.0f}, 1.0f));
  EXPECT_FALSE(nav.samplePosition(world.engine(), {30.0f, 0.0f, 50.0f}, 2.0f));
}

// The front end places the player by value; the city owns the start point, so the two must agree.
TEST_F(MissionScenesTest, EachMissionStartsThePlayerAtTheCitysStartPoint) {
  for (int index = 3; index <= 15; ++index) {
    SCOPED_TRACE("build index " + std::to_string(index));
    world.restart();
    world.startShippedScene(index);
    SceneObject* player = world->find("Player");
    SceneObject* start = world->find("PlayerStart");
    ASSERT_TRUE(player && start);
    EXPECT_EQ(player->position(), start->position());
  }
}

// A mission reached with Next, not picked on the menu, still shows its own name and objective, and the
// mission scenes' copy of the texts agrees with the menu's list.
TEST_F(MissionScenesTest, EachMissionShowsTheMenuListsNameAndObjectiveHoweverItWasReached) {
  world.restart();
  world.startShippedScene(2);
  auto* list = world->findObjectOfType<LevelSelection>();
  ASSERT_TRUE(list);
  const std::vector<ButtonsTextures> missions = list->Buttons_Textures;
  ASSERT_EQ(missions.size(), 13u);
  for (int index = 3; index <= 15; ++index) {
    SCOPED_TRACE("build index " + std::to_string(index));
    // What the menu stored for the mission before: the previous one.
    ProfileStore::WriteString("LevelName", "Picked on the menu");
    ProfileStore::WriteString("LevelObjective", "Its objective");
    boot(index);
    const ButtonsTextures& mission = missions[static_cast<std::size_t>(index - 3)];
    EXPECT_EQ(world->find("Canvas/HUD/LevelName")->getComponent<Text>()->text, mission.LevelName);
    EXPECT_EQ(world->find("Canvas/HUD/Objective")->getComponent<Text>()->text, mission.MissionObjective);
    EXPECT_EQ(ProfileStore::ReadString("LevelObjective"), mission.MissionObjective);
  }
}

}  // namespace
}  // namespace cm
