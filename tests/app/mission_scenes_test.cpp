// Every mission scene as shipped carries a working in-mission front end.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "combat/PlayerHealthbar.h"
#include "flow/GameManager.h"
#include "flow/Menu.h"
#include "flow/ProfileStore.h"
#include "flow/Timer.h"
#include "game/components.h"
#include "missions/LevelClear.h"
#include "platform/core/engine.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/setup/engine_components.h"
#include "platform/navigation/navigation_system.h"
#include "platform/profile/profile_database.h"
#include "platform/scene/scene_system.h"
#include "vehicles/BikeComponents.h"
#include "vehicles/CarComponents.h"

namespace cm {
namespace {

class MissionScenesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEngineComponents(ComponentRegistry::Global());
    RegisterGameComponents(ComponentRegistry::Global());
    ProfileStore::Use(ProfileDatabase::InMemory());
  }
  std::unique_ptr<Engine> boot(int buildIndex) {
    auto engine = std::make_unique<Engine>();
    InstallEngineSystems(*engine);
    SceneSystem::Of(*engine).loadBuildList(std::string(CM_SOURCE_SCENES_DIR) + "/build.json");
    SceneSystem::Of(*engine).switchScene(buildIndex);
    frames(*engine, 30);
    return engine;
  }
  static void frames(Engine& engine, int n) {
    for (int i = 0; i < n; ++i) engine.frame(1.0f / 60.0f);
  }
  static void tap(Engine& engine, const std::string& path) {
    SceneObject* target = engine.findByPath(path, false);
    ASSERT_TRUE(target) << path;
    engine.input().setPointer(target->getComponent<RectTransform>()->screenPoint());
    engine.input().pointerPress();
    frames(engine, 1);
    engine.input().pointerRelease();
    frames(engine, 1);
  }
  static bool open(Engine& engine, const char* path) {
    SceneObject* panel = engine.findByPath(path, true);
    return panel && panel->getComponent<Menu>() && panel->getComponent<Menu>()->isOpen();
  }
};

TEST_F(MissionScenesTest, EachMissionPausesLosesAndClearsThroughItsPanels) {
  const std::set<std::string> timed{"Level3", "Level8", "Level10", "Level11", "Level13"};
  for (int index = 3; index <= 15; ++index) {
    SCOPED_TRACE("build index " + std::to_string(index));
    // Pause from the HUD button and resume from the pause panel.
    auto engine = boot(index);
    const std::string scene = SceneSystem::Of(*engine).activeName();
    EXPECT_EQ(engine->findObjectOfType<Timer>() != nullptr, timed.count(scene) == 1);
    EXPECT_TRUE(std::regex_match(engine->find("Canvas/HUD/Clock")->getComponent<Text>()->text,
                                 std::regex("[0-9]{2}:[0-9]{2}")));
    ASSERT_TRUE(engine->findWithTag("Player"));
    tap(*engine, "Canvas/HUD/Controls/PauseButton");
    EXPECT_TRUE(GameManager::GamePaused);
    frames(*engine, 20);
    tap(*engine, "Panels/PausePanel/ResumeButton");
    EXPECT_FALSE(GameManager::GamePaused);
    EXPECT_FLOAT_EQ(engine->time().timeScale, 1.0f);

    // Five hits kill the player and open the game-over panel.
    auto* health = engine->findWithTag("HealthBar")->getComponent<PlayerHealthbar>();
    for (int hit = 0; hit < 5; ++hit) health->DecreasingHealth();
    frames(*engine, 2);
    EXPECT_TRUE(open(*engine, "Panels/GameOverPanel"));
    EXPECT_EQ(ProfileStore::ReadInt("adss_gameover"), 1);

    // The player arriving clears the level; Next loads the following scene.
    engine = boot(index);
    // Walking into the level-clear trigger through the physics world.
    engine->findWithTag("Player")->setPosition(engine->findObjectOfType<LevelClear>()->object().position());
    frames(*engine, 20);
    EXPECT_TRUE(open(*engine, "Panels/LevelClearedPanel"));
    EXPECT_EQ(ProfileStore::ReadInt("MissionSelected"), index - 2);
    tap(*engine, "Panels/LevelClearedPanel/NextButton");
    frames(*engine, 60 + 20);
    EXPECT_EQ(SceneSystem::Of(*engine).activeIndex(), index + 1);
  }
}

}  // namespace
}  // namespace cm

namespace cm {
namespace {

TEST_F(MissionScenesTest, TheSharedCityHasWalkableStreetsParkedVehiclesAndTraffic) {
  auto engine = boot(3);
  TrafficManager* traffic = TrafficManager::manager.get();
  ASSERT_TRUE(traffic);
  EXPECT_EQ(traffic->player.get(), engine->findWithTag("Player"));
  EXPECT_EQ(traffic->playerCamera.get(), engine->findWithTag("MainCamera"));
  for (const char* name : {"ParkedCar1", "ParkedCar2", "ParkedCar3", "ParkedCar4"})
    EXPECT_TRUE(engine->find(name) && engine->find(name)->getComponent<CarComponents>()) << name;
  for (const char* name : {"ParkedBike1", "ParkedBike2"})
    EXPECT_TRUE(engine->find(name) && engine->find(name)->getComponent<BikeComponents>()) << name;
  // The spawner tops the street traffic up to its limit, each car with a driver at the wheel.
  frames(*engine, 600);
  EXPECT_EQ(traffic->currentVehicles, traffic->maxVehicles);
  int driven = 0;
  for (auto* driver : engine->findObjectsOfType<TrafficDriver>()) {
    auto* seat = driver->object().getComponent<CarComponents>();
    driven += seat && seat->driver && driver->enabled() ? 1 : 0;
  }
  EXPECT_EQ(driven, traffic->maxVehicles);
  // Streets are walkable; the inside of a block is not.
  NavigationSystem& nav = NavigationSystem::Of(*engine);
  EXPECT_TRUE(nav.samplePosition(*engine, {0.0f, 0.0f, 40.0f}, 1.0f));
  EXPECT_FALSE(nav.samplePosition(*engine, {30.0f, 0.0f, 50.0f}, 2.0f));
}

// The front end places the player by value; the city owns the start point, so the two must agree.
TEST_F(MissionScenesTest, EachMissionStartsThePlayerAtTheCitysStartPoint) {
  for (int index = 3; index <= 15; ++index) {
    SCOPED_TRACE("build index " + std::to_string(index));
    Engine engine;
    InstallEngineSystems(engine);
    SceneSystem::Of(engine).loadBuildList(std::string(CM_SOURCE_SCENES_DIR) + "/build.json");
    SceneSystem::Of(engine).switchScene(index);
    SceneObject* player = engine.find("Player");
    SceneObject* start = engine.find("PlayerStart");
    ASSERT_TRUE(player && start);
    EXPECT_EQ(player->position(), start->position());
  }
}

}  // namespace
}  // namespace cm
