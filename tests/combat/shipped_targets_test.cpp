// The targets, barrels and cash as the mission scenes ship them, in the real city.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <set>
#include <string>

#include "combat/CashPickUp.h"
#include "combat/InstantiateCash.h"
#include "combat/MovingOnTerrain.h"
#include "flow/GameManager.h"
#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/kits/character/third_person_controller.h"
#include "platform/kits/shatter/mesh_shatter.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/media/animator.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_canvas.h"
#include "support/harness.h"

namespace cm {
namespace {

constexpr int slowMotionFramesPerGameSecond = 600;  // a tenth of normal speed at 60 frames a second

// Boots the shipped scenes by build index and drives them through object paths and operation
// names. A path that is renamed in a scene therefore shows up here as a null object or a failed
// message.
class ShippedTargetsTest : public ::testing::Test {
 protected:
  void SetUp() override { GameManager::GameOver = false; }
  // The shipped build list at that build index, a moment in.
  void boot(int buildIndex) {
    // Restarting first lets one test boot several scenes in turn, as the cash test does.
    world.restart();
    world.startShippedScene(buildIndex);
    world.frames(10);
  }
  // Gives null when nothing is at the path, and the tests use that to see that something is gone.
  // Calls that dereference the result need the object to be there.
  SceneObject* object(const char* path) { return world.object(path); }
  SceneObject& player() { return *world->findWithTag("Player"); }
  // While a kill is being filmed the main camera is switched off and the HUD's alpha is 0, so this
  // and hudAlpha() tell whether a kill shot is running.
  bool cameraOn() { return object("MainCamera")->activeSelf(); }
  float hudAlpha() { return world.component<CanvasGroup>("Canvas/HUD")->alpha; }
  // Shots reach targets and barrels by operation name, as the firearm sends them.
  void shoot(const char* path, const char* operation) { EXPECT_TRUE(object(path)->sendMessage(operation)); }

  TestWorld world{{.game = true}};
};

TEST_F(ShippedTargetsTest, Level5TargetWalksFleesAndItsDeathStartsTheCarChase) {
  boot(5);
  ASSERT_EQ(world.activeSceneName(), "Level5");
  // This reference is good only until the target dies. After the killing shot the test goes back
  // to looking it up by path.
  SceneObject& target = *object("WalkingTarget");
  const glm::vec3 start = target.position();
  world.frames(120);
  EXPECT_GT(target.position().z - start.z, 1.5f) << "walks up the street";
  EXPECT_FALSE(world.component<TrafficDriver>("OpponentCar")->enabled());

  // The first hit only makes the target run; the second kills it. The frame that follows lets the
  // removal take effect before the path is looked up.
  shoot("WalkingTarget", "DecreaseHealth");
  EXPECT_TRUE(target.getComponent<Animator>()->getBool("Run"));
  shoot("WalkingTarget", "DecreaseHealth");
  world.frames(1);
  EXPECT_EQ(object("WalkingTarget"), nullptr);
  EXPECT_NE(object("TargetRagdoll"), nullptr);
  EXPECT_TRUE(world.component<TrafficDriver>("OpponentCar")->enabled()) << "the chase is on";
  EXPECT_FALSE(object("MapPoints/TargetPoint")->activeSelf());
  EXPECT_TRUE(object("MapPoints/CarPoint")->activeSelf() && object("MapPoints/CarArrow")->activeSelf());
  EXPECT_FALSE(cameraOn());
  EXPECT_FLOAT_EQ(hudAlpha(), 0.0f);
  // The kill shot runs 1.2 game seconds in slow motion and hands the camera back.
  world.frames(slowMotionFramesPerGameSecond * 13 / 10);
  // The wait was 600 * 13 / 10 = 780 frames, or 1.3 game seconds against a shot of 1.2. The
  // multiplication has to come first, since 13 / 10 alone is 1 in whole numbers.
  EXPECT_TRUE(cameraOn());
  EXPECT_FLOAT_EQ(hudAlpha(), 1.0f);
  // Normal speed is back, so 300 frames are five full game seconds. Together with the kill shot
  // that passes the body's five seconds.
  world.frames(5 * 60);
  EXPECT_EQ(object("TargetRagdoll"), nullptr) << "the body goes five game seconds after the kill";
  EXPECT_FALSE(GameManager::GameOver);
}

TEST_F(ShippedTargetsTest, Level6TargetKilledCallsThePoliceWithoutAKillShot) {
  boot(6);
  ASSERT_EQ(world.activeSceneName(), "Level6");
  EXPECT_FALSE(object("PoliceCars")->activeSelf());
  shoot("WalkingTarget", "DecreaseHealth");
  shoot("WalkingTarget", "DecreaseHealth");
  world.frames(1);
  EXPECT_EQ(object("WalkingTarget"), nullptr);
  EXPECT_TRUE(object("PoliceCars")->activeSelf());
  EXPECT_TRUE(object("MapPoints/PolicePoint")->activeSelf());
  // Checked one frame after the kill, when Level5 already has its camera off and its HUD hidden.
  EXPECT_TRUE(cameraOn());
  EXPECT_FLOAT_EQ(hudAlpha(), 1.0f);
}

TEST_F(ShippedTargetsTest, Level7ThreeBarrelsBringTheWarehouseDownAndTheTargetsOpenTheWayOut) {
  boot(7);
  ASSERT_EQ(world.activeSceneName(), "Level7");
  // Taken while the warehouse still stands, because its path finds nothing once it has come down.
  const Ref<MeshShatter> walls = world.component<MeshShatter>("Warehouse");
  shoot("Barrels/Barrel1", "DestroyBarrels");
  shoot("Barrels/Barrel2", "DestroyBarrels");
  world.frames(2);
  EXPECT_TRUE(object("Barrels/Barrel1/Blast")->activeSelf());
  EXPECT_FALSE(object("Barrels/Barrel3/Blast")->activeSelf());
  EXPECT_NE(object("Warehouse"), nullptr);
  shoot("Barrels/Barrel3", "DestroyBarrels");
  // Read before any frame runs: the warehouse has exploded but is not yet removed. Two frames
  // later it is gone.
  ASSERT_NE(walls.get(), nullptr);
  EXPECT_TRUE(walls->exploded());
  world.frames(2);
  EXPECT_EQ(object("Warehouse"), nullptr);
  EXPECT_TRUE(object("WarehouseBlast")->activeSelf() && object("WarehouseFire")->activeSelf());
  for (const char* barrel : {"Barrels/Barrel1", "Barrels/Barrel2", "Barrels/Barrel3"})
    EXPECT_EQ(object(barrel), nullptr) << barrel;
  EXPECT_FALSE(cameraOn());
  // The demolition is watched six game seconds.
  world.frames(slowMotionFramesPerGameSecond * 6 + 60);
  // The wait of 3660 frames is 6.1 game seconds in slow motion, just over the six the demolition
  // is shown.
  EXPECT_TRUE(cameraOn());
  EXPECT_FLOAT_EQ(hudAlpha(), 1.0f);

  EXPECT_FALSE(object("LevelClear")->activeSelf());
  for (const char* target : {"Targets/Target1", "Targets/Target2", "Targets/Target3"}) {
    SCOPED_TRACE(target);
    shoot(target, "DecreaseHealth");
    shoot(target, "DecreaseHealth");
    world.frames(1);
    EXPECT_EQ(object(target), nullptr);
    EXPECT_FALSE(cameraOn()) << "each kill is filmed";
    // Up to 3.1 game seconds for the film to end. It must be over before the next target is shot,
    // or the camera check for that kill would prove nothing.
    world.frames(slowMotionFramesPerGameSecond * 3 + 60);
    EXPECT_TRUE(cameraOn());
  }
  world.frames(2);
  EXPECT_TRUE(object("LevelClear")->activeSelf());
  EXPECT_FALSE(GameManager::GameOver);
}

TEST_F(ShippedTargetsTest, Level7GuardPatrolsBetweenItsWaypointsAndTheBurningRuinHurts) {
  boot(7);
  SceneObject& guard = *object("PatrolGuard");
  Animator& legs = *guard.getComponent<Animator>();
  // Caps the wait at 1200 frames, twenty seconds, so a guard that never reaches its waypoint fails
  // the assertion and does not hang the test.
  int frames = 0;
  while (legs.getBool("Walk") && frames++ < 60 * 20) world.frames(1);
  ASSERT_FALSE(legs.getBool("Walk")) << "halted at its first waypoint";
  EXPECT_LT(glm::distance(guard.position(), object("Patrol/PointA")->position()), 2.0f);
  const glm::vec3 halted = guard.position();
  // The halt is bracketed: still standing after 110 frames, walking again after 130. The position
  // is compared exactly because a halted guard must not drift.
  world.frames(110);
  EXPECT_EQ(guard.position(), halted);
  world.frames(20);
  EXPECT_TRUE(legs.getBool("Walk"));
  world.frames(120);
  EXPECT_GT(guard.position().x, halted.x + 1.5f) << "on toward the second waypoint";

  const ThirdPersonController& hero = *player().getComponent<ThirdPersonController>();
  const int before = hero.health();
  shoot("Barrels/Barrel1", "DestroyBarrels");
  shoot("Barrels/Barrel2", "DestroyBarrels");
  shoot("Barrels/Barrel3", "DestroyBarrels");
  // Waits out the demolition so that the frame counts below run at normal speed.
  world.frames(slowMotionFramesPerGameSecond * 6 + 60);
  player().setPosition(object("WarehouseFire")->position() + glm::vec3(0, 0, -6));
  world.frames(2);
  EXPECT_EQ(hero.health(), before);
  // About 5.2 units from the fire, against 6 before, which did no harm. Half a second here costs
  // exactly 20 health, so the damage is dealt once in that time and not on every frame.
  player().setPosition(object("WarehouseFire")->position() + glm::vec3(0, 0.5f, -5.2f));
  world.frames(30);
  EXPECT_EQ(hero.health(), before - 20);
}

TEST_F(ShippedTargetsTest, EveryMissionDropsCashThatThePlayerPicksUp) {
  for (int index = 3; index <= 15; ++index) {
    SCOPED_TRACE("build index " + std::to_string(index));
    boot(index);
    // Emptied for each mission, so the balance afterwards equals the one amount picked up.
    ProfileStore::WriteInt("Cash", 0);
    const auto droppers = world->findObjectsOfType<InstantiateCash>();
    ASSERT_EQ(droppers.size(), 1u);
    // Dropped over the player's head, it falls onto the player.
    droppers[0]->InstantiateCashModel(&player());
    SceneObject* cash = droppers[0]->lastDrop();
    ASSERT_NE(cash, nullptr);
    // Read before the frames run, because the pick-up no longer exists once the player has taken
    // it.
    const int amount = cash->getComponent<CashPickUp>()->amount();
    world.frames(60);
    EXPECT_EQ(droppers[0]->lastDrop(), nullptr) << "taken";
    EXPECT_EQ(ProfileStore::ReadInt("Cash"), amount);
    SceneObject* notice = world->findWithTag("CashText");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->getComponent<Text>()->text, "+" + std::to_string(amount));
    EXPECT_TRUE(notice->getComponent<Animator>()->getBool("Start"));
    world.frames(100);
    EXPECT_FALSE(notice->getComponent<Animator>()->getBool("Start")) << "the notice ran to its end";
  }
}

TEST_F(ShippedTargetsTest, StreetCashDroppedAtAPedestrianLandsOnTheStreet) {
  // A thin pick-up falling from over a pedestrian's head must not pass through the street's mesh, or
  // no kill in the city can ever be cashed in.
  boot(4);
  // at() throws on an empty list, so a scene without a dropper fails here and is not read out of
  // bounds.
  InstantiateCash* dropper = world->findObjectsOfType<InstantiateCash>().at(0);
  for (glm::vec3 at :
       {glm::vec3(4.0f, 0.2f, -30.0f), glm::vec3(1.9f, 0.2f, -102.7f), glm::vec3(-7.5f, 0.0f, 20.0f)}) {
    SCOPED_TRACE(at.z);
    SceneObject& pedestrian = world->createObject("Pedestrian");
    pedestrian.setPosition(at);
    dropper->InstantiateCashModel(&pedestrian);
    SceneObject* cash = dropper->lastDrop();
    ASSERT_NE(cash, nullptr);
    world.frames(120);
    ASSERT_EQ(dropper->lastDrop(), cash) << "still there to be picked up";
    // The two bounds catch both failures: cash that fell through the mesh lies below -0.05, and
    // cash still hanging over the pedestrian's head is above 0.5.
    EXPECT_GT(cash->position().y, -0.05f);
    EXPECT_LT(cash->position().y, 0.5f) << "come to rest";
  }
}

}  // namespace
}  // namespace cm
