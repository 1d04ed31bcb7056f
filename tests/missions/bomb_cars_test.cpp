// The bomb-car mission: shots blow the cars up and count, a ram takes the player with the car.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "combat/PlayerHealthbar.h"
#include "flow/GameManager.h"
#include "missions/DestroyCar.h"
#include "missions/Level15Manager.h"
#include "platform/core/engine.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/vehicle_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "support/harness.h"

namespace cm {
namespace {

// Five bomb cars 50 units apart, each with its arrow and map marker; the player sits in its car.
std::string BombScene() {
  std::string cars;
  for (int i = 1; i <= 5; ++i) {
    const std::string n = std::to_string(i);
    cars += R"(,{"name": "Bomb)" + n + R"(", "tag": "OpponentCar", "position": [)" + std::to_string(50 * i) +
            R"(, 1, 0], "components": [{"type": "BoxCollider", "size": [1.8, 1, 4.2]},
              {"type": "DestroyCar", "Explosion": "boom", "fire": "fire", "healthBar": "HealthBar",
               "arrow": "Arrow)" +
            n + R"(", "pointOnMap": "Map)" + n + R"(", "damage": 5, "level15Manager": "Manager"}]},
            {"name": "Arrow)" +
            n + R"("}, {"name": "Map)" + n + R"("})";
  }
  return R"({"objects": [
  {"name": "GameManager", "components": [{"type": "GameManager"}]},
  {"name": "Manager", "components": [{"type": "Level15Manager"}]},
  {"name": "HealthBar", "tag": "HealthBar", "components": [{"type": "Image"}, {"type": "PlayerHealthbar"}]},
  {"name": "MyCar", "tag": "Vehicle", "position": [0, 1, 0], "components": [
    {"type": "Rigidbody", "mass": 1200, "useGravity": false}, {"type": "BoxCollider", "size": [1.8, 1, 4.2]},
    {"type": "DriveState"}, {"type": "VehicleController"}],
   "children": [{"name": "Player", "tag": "Player", "position": [0, 0.1, 0]}]})" +
         cars + R"(],
  "templates": [{"id": "boom", "name": "Boom"}, {"id": "fire", "name": "Fire"}]})";
}

class BombCarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.setBuildList({{"Level15", world.writeFile("bombs.json", BombScene())}});
    world.switchScene(0);
    world.frames(1);
  }
  DestroyCar& bomb(int i) { return *world.component<DestroyCar>("Bomb" + std::to_string(i)); }
  SceneObject& object(const std::string& path) { return *world.object(path); }
  SceneObject& player() { return *world->findWithTag("Player"); }
  int count(const std::string& name) {
    int n = 0;
    for (SceneObject* o : world->allObjects()) n += o->name() == name ? 1 : 0;
    return n;
  }
  // Parks the player's car beside that bomb car, so far away.
  void besideBomb(int i, float away) {
    object("MyCar").setPosition(object("Bomb" + std::to_string(i)).position() + glm::vec3(0, 0, away));
  }

  TestWorld world{{.game = true}};
};

TEST_F(BombCarsTest, ShotsBlowUpEachCarOnceAndTheFourthClears) {
  for (int i = 1; i <= 3; ++i) {
    besideBomb(i, 15.0f);
    bomb(i).DecreaseCarHealth();
    bomb(i).DecreaseCarHealth();  // a wreck counts no more
    EXPECT_TRUE(bomb(i).blownUp());
    EXPECT_FALSE(object("Arrow" + std::to_string(i)).activeSelf());
    EXPECT_FALSE(object("Map" + std::to_string(i)).activeSelf());
    EXPECT_EQ(Level15Manager::counter, i);
  }
  EXPECT_EQ(count("Boom"), 3);
  EXPECT_EQ(count("Fire"), 3);
  EXPECT_TRUE(object("Arrow4").activeSelf());
  EXPECT_FALSE(GameManager::LevelCleared);
  SceneObject* boom = world->find("Boom");
  ASSERT_TRUE(boom);
  EXPECT_NEAR(glm::distance(boom->position(), object("Bomb1").position()), 0.0f, 1e-4f);

  besideBomb(4, 15.0f);
  bomb(4).DecreaseCarHealth();
  EXPECT_TRUE(GameManager::LevelCleared);
  EXPECT_FALSE(GameManager::GameOver);
  EXPECT_FLOAT_EQ(world.component<PlayerHealthbar>("HealthBar")->Health, 100.0f);
}

TEST_F(BombCarsTest, TheFourthExplosionClearsOnlyWhenThePlayerStoodClear) {
  struct Case {
    float away;  // units between the fourth car and the player
    bool cleared, lost;
  };
  const Case cases[] = {{5.0f, false, true}, {9.9f, false, true}, {10.5f, true, false}, {30.0f, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.away);
    world.restart();
    SetUp();
    for (int i = 1; i <= 3; ++i) {
      besideBomb(i, 40.0f);
      bomb(i).DecreaseCarHealth();
    }
    besideBomb(4, c.away);
    bomb(4).DecreaseCarHealth();
    EXPECT_EQ(GameManager::LevelCleared, c.cleared);
    EXPECT_EQ(GameManager::GameOver, c.lost);
    EXPECT_EQ(Level15Manager::counter, 4);
  }
}

TEST_F(BombCarsTest, RammingABombCarLosesOnceAndTakesThePlayerOut) {
  besideBomb(1, 40.0f);
  bomb(1).DecreaseCarHealth();
  bomb(2).Rammed(player());  // only a vehicle counts
  EXPECT_FALSE(GameManager::GameOver);

  bomb(2).Rammed(object("MyCar"));
  EXPECT_TRUE(GameManager::GameOver);
  EXPECT_EQ(player().parent(), nullptr);
  EXPECT_FALSE(world.component<VehicleController>("MyCar")->enabled());
  EXPECT_EQ(world.component<Rigidbody>("MyCar")->constraints, static_cast<int>(FreezeAll));
  EXPECT_FALSE(object("Arrow2").activeSelf());
  EXPECT_FALSE(object("Map2").activeSelf());
  EXPECT_EQ(count("Boom"), 3);  // the shot car, then this car and the player
  EXPECT_EQ(count("Fire"), 3);

  // The car went up with the ram: another ram or a shot does nothing more.
  GameManager::GameOver = false;
  bomb(2).Rammed(object("MyCar"));
  bomb(2).DecreaseCarHealth();
  EXPECT_FALSE(GameManager::GameOver);
  EXPECT_EQ(count("Boom"), 3);
  EXPECT_EQ(Level15Manager::counter, 1);
}

TEST_F(BombCarsTest, WrecksAndACarRammedAfterTheClearLoseNothing) {
  besideBomb(1, 40.0f);
  bomb(1).DecreaseCarHealth();
  bomb(1).Rammed(object("MyCar"));  // a wreck before the clear
  EXPECT_FALSE(GameManager::GameOver);
  for (int i = 2; i <= 4; ++i) bomb(i).DecreaseCarHealth();
  ASSERT_TRUE(GameManager::LevelCleared);
  bomb(4).Rammed(object("MyCar"));
  bomb(5).Rammed(object("MyCar"));
  EXPECT_FALSE(GameManager::GameOver);
  world.frames(1);  // the mission state takes the clear and lowers its flag
  ASSERT_FALSE(GameManager::LevelCleared);
  bomb(5).Rammed(object("MyCar"));
  world.frames(2);
  EXPECT_FALSE(GameManager::GameOver);
  EXPECT_EQ(world.log().count("Gameover"), 0);
  EXPECT_EQ(player().parent(), world.object("MyCar"));
}

TEST_F(BombCarsTest, ACarDrivenIntoABombCarLosesThroughThePhysicsLayer) {
  // Seated drivers are not bodies of their own; the ram is the chassis meeting the bomb car.
  besideBomb(1, -8.0f);
  world.frames(2);
  world.component<Rigidbody>("MyCar")->setVelocity({0, 0, 15});
  for (int i = 0; i < 60 && !GameManager::GameOver; ++i) world.frames(1);
  EXPECT_TRUE(GameManager::GameOver);
  EXPECT_FALSE(object("Arrow1").activeSelf());
  EXPECT_EQ(count("Boom"), 2);
}

}  // namespace
}  // namespace cm
