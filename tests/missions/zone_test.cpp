// The zone mission: the fly-over, then clearing the targets without stepping out of the zone.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "combat/PlayerHealthbar.h"
#include "flow/GameManager.h"
#include "missions/Level14Manager.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

namespace cm {
namespace {

constexpr const char* zoneScene = R"({"objects": [
  {"name": "Zone", "components": [{"type": "Level14Manager", "mainCamera": "MainCamera",
    "AnimatedCamera": "FlyOver", "canvas1": "ZoneHud", "distancePoint": "Centre", "healthBar": "HealthBar",
    "explosion": "blast"}]},
  {"name": "MainCamera", "tag": "MainCamera", "active": false},
  {"name": "FlyOver", "active": false},
  {"name": "ZoneHud", "components": [{"type": "CanvasGroup"}]},
  {"name": "Centre", "position": [10, 0, 10]},
  {"name": "HealthBar", "components": [{"type": "Image"}, {"type": "PlayerHealthbar"}]},
  {"name": "Player", "tag": "Player", "position": [10, 0, 10]},
  {"name": "Enemy1", "tag": "Target"},
  {"name": "Enemy2", "tag": "Target"}
],
"templates": [{"id": "blast", "name": "Blast"}]})";

class ZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameManager::LevelCleared = false;
    GameManager::GameOver = false;
    Level14Manager::startCounting = true;  // left over from another scene: the manager lowers it
    world.setBuildList({{"Level14", world.writeFile("zone.json", zoneScene)}});
    world.switchScene(0);
    world.frames(1);
  }
  SceneObject& object(const char* path) { return *world.object(path); }
  Level14Manager& manager() { return *world.component<Level14Manager>("Zone"); }
  // Past the fly-over, with the first gang enemy started.
  void fighting() {
    world.frames(11 * 60 + 1);
    Level14Manager::startCounting = true;
  }
  void standAt(float fromCentre) { object("Player").setPosition(glm::vec3(10, 0, 10 + fromCentre)); }
  // Gone at once, as a killed target is by the next frame.
  void removeTargets() {
    for (const char* name : {"Enemy1", "Enemy2"}) object(name).setActive(false);
  }
  SceneObject* blast() { return world->find("Blast"); }

  TestWorld world{{.game = true}};
};

TEST_F(ZoneTest, TheFlyOverHidesTheHudForElevenSeconds) {
  EXPECT_FALSE(Level14Manager::startCounting);
  EXPECT_TRUE(object("FlyOver").activeSelf());
  EXPECT_FALSE(object("MainCamera").activeSelf());
  auto* hud = world.component<CanvasGroup>("ZoneHud");
  EXPECT_FLOAT_EQ(hud->alpha, 0.0f);
  EXPECT_FALSE(hud->interactable);
  EXPECT_FALSE(hud->blocksRaycasts);
  world.frames(11 * 60 - 2);
  EXPECT_FALSE(manager().startShooting());
  world.frames(3);
  EXPECT_TRUE(manager().startShooting());
  EXPECT_FALSE(object("FlyOver").activeSelf());
  EXPECT_TRUE(object("MainCamera").activeSelf());
  EXPECT_FLOAT_EQ(hud->alpha, 1.0f);
  EXPECT_TRUE(hud->interactable);
  EXPECT_TRUE(hud->blocksRaycasts);
}

TEST_F(ZoneTest, NothingAppliesBeforeTheFirstGangEnemyStarts) {
  world.frames(11 * 60 + 1);
  ASSERT_TRUE(manager().startShooting());
  standAt(100.0f);
  removeTargets();
  world.frames(30);
  EXPECT_FALSE(GameManager::LevelCleared);
  EXPECT_FALSE(GameManager::GameOver);
  EXPECT_EQ(blast(), nullptr);
  // The first enemy starts: the empty zone clears at once.
  Level14Manager::startCounting = true;
  world.frames(1);
  EXPECT_TRUE(GameManager::LevelCleared);
  EXPECT_FALSE(GameManager::GameOver);
}

TEST_F(ZoneTest, LeavingTheZoneKillsThePlayerOnce) {
  fighting();
  standAt(60.0f);  // the edge is still inside
  world.frames(5);
  EXPECT_EQ(blast(), nullptr);
  EXPECT_GE(world.log().count("60"), 5);
  standAt(61.0f);
  world.frames(1);
  SceneObject* explosion = blast();
  ASSERT_TRUE(explosion);
  EXPECT_NEAR(glm::distance(explosion->position(), glm::vec3(10, 0, 71)), 0.0f, 1e-4f);
  EXPECT_TRUE(GameManager::GameOver);
  EXPECT_LE(world.component<PlayerHealthbar>("HealthBar")->Health, 0.0f);
  EXPECT_EQ(world->findWithTag("Player"), nullptr);  // the death sequence took the player
  // Two seconds of game time, at the half speed the death leaves behind.
  world.frames(4 * 60 - 4);
  EXPECT_NE(blast(), nullptr);
  world.frames(6);
  EXPECT_EQ(blast(), nullptr);
  // A cleared zone after the death clears nothing.
  removeTargets();
  world.frames(2);
  EXPECT_FALSE(GameManager::LevelCleared);
}

TEST_F(ZoneTest, ClearingTheLastTargetWhileSteppingOutClears) {
  fighting();
  world.frames(2);
  removeTargets();
  standAt(90.0f);
  world.frames(1);
  EXPECT_TRUE(GameManager::LevelCleared);
  EXPECT_FALSE(GameManager::GameOver);
  EXPECT_EQ(blast(), nullptr);
  EXPECT_FLOAT_EQ(world.component<PlayerHealthbar>("HealthBar")->Health, 100.0f);
  GameManager::LevelCleared = false;
  world.frames(5);
  EXPECT_FALSE(GameManager::LevelCleared);
  EXPECT_EQ(blast(), nullptr);
}

}  // namespace
}  // namespace cm
