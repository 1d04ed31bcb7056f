// Hostile shooters: police pistols on the alarm, gang enemies that chase, shoot and die into their wave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "combat/EnemyAI.h"
#include "combat/PlayerHealthbar.h"
#include "combat/pistolFirePolice.h"
#include "flow/GameManager.h"
#include "missions/EnemiesActive.h"
#include "missions/Level14Manager.h"
#include "platform/core/engine.h"
#include "platform/core/rotation_math.h"
#include "platform/media/animator.h"
#include "platform/media/audio.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "support/harness.h"

namespace cm {
namespace {

// Passed to fmt as an argument, so its braces stay single, unlike those in the format strings
// below. Idle is the only state and has no transitions, so the tests read the Fire and Run
// parameters and not the animator's state.
constexpr const char* fireAndRun = R"({"type": "Animator", "controller": {"parameters": [
    {"name": "Fire", "type": "bool"}, {"name": "Run", "type": "bool"}, {"name": "Forward", "type": "float"}],
    "layers": [{"name": "Base", "defaultState": "Idle", "states": [{"name": "Idle"}]}]}})";

// A police officer at `position` whose pistol's muzzle sits in front of it at chest height.
std::string Shooter(const std::string& name, glm::vec3 position, const std::string& clip) {
  // Doubled braces come out as single ones. The name is used in the muzzle's path too, so each
  // pistol finds its own muzzle, and the clip name lets plays() tell one shooter's shots from
  // another's.
  return fmt::format(R"({{"name": "{0}", "position": [{1}, {2}, {3}], "components": [{4}], "children": [
    {{"name": "Pistol", "components": [{{"type": "AudioSource", "playOnAwake": false}},
      {{"type": "pistolFirePolice", "bulletPoint": "{0}/Pistol/Muzzle", "bullet": "bullet", "blood": "blood",
        "pistolFire": {{"name": "{5}", "length": 0.3}}}}],
      "children": [{{"name": "Muzzle", "position": [0, 1.4, 0.7]}}]}}]}})",
                     name, position.x, position.y, position.z, fireAndRun, clip);
}

// The player at the origin with the front end's capsule, its health bar, and whatever the test adds.
std::string Scene(const std::vector<std::string>& objects, bool playerCollider = true) {
  // Health starts at 100 and a hit takes 1, so the health lost is the number of shots that reached
  // the player.
  std::string text = R"({"objects": [
    {"name": "HealthBar", "tag": "HealthBar", "components": [{"type": "Image"},
      {"type": "PlayerHealthbar", "Health": 100, "DecreaseHealth": 1}]},
    {"name": "Player", "tag": "Player", "components": [)";
  // Without the capsule the player can still be found and measured, but a shot's ray has nothing
  // to meet.
  if (playerCollider)
    text += R"({"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]})";
  text += "]}";
  for (const std::string& o : objects) text += ",\n" + o;
  // Templates are referred to by id, while count() and find() see the copies under their names.
  // The replacement has an EnemyAI but no pistol and no health of its own in the JSON.
  text += R"(],
   "templates": [
    {"id": "bullet", "name": "Bullet", "components": [{"type": "Rigidbody", "useGravity": false},
      {"type": "SphereCollider", "radius": 0.05, "isTrigger": true}]},
    {"id": "blood", "name": "Blood"},
    {"id": "ragdoll", "name": "EnemyRagdoll"},
    {"id": "replacement", "name": "Replacement", "tag": "Target", "components": [{"type": "EnemyAI"}]}]})";
  return text;
}

class ShootersTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // These flags are static and shared by every scene a test boots. They are lowered before and
  // after each test, and between the cases of a loop, so that an alarm or a lost game does not
  // reach the next one.
  static void Reset() {
    pistolFirePolice::startFiring = false;
    EnemyAI::attackNow = false;
    Level14Manager::startCounting = false;
    GameManager::GameOver = false;
    GameManager::GamePaused = false;
  }

  // Writes the text as the only entry of the build list and switches to it under the given scene
  // name, which some combat rules depend on. The frame at the end lets the components start.
  // Pistols lower the alarm as they do so, which is why tests raise startFiring only after
  // booting.
  void boot(const std::string& text, const std::string& scene = "Level4") {
    world.setBuildList({{scene, world.writeFile("shooters.json", text)}});
    world.switchScene(0);
    world.frames(1);
  }
  // The half rounds to the nearest frame. Plain truncation could lose one, as 0.9f * 60 may fall
  // just short of 54.
  void seconds(float s) { world.frames(static_cast<int>(s * 60.0f + 0.5f)); }
  pistolFirePolice& pistol(const std::string& shooter) {
    return *world.component<pistolFirePolice>(shooter + "/Pistol");
  }
  int plays(const char* clip) { return world->system<AudioSystem>()->countPlays(clip); }
  int count(const std::string& name) {
    int n = 0;
    // Objects already marked for removal are left out, so the count is right straight after a
    // kill, without running a frame. The && binds tighter than the ?:, so both conditions decide
    // whether 1 is added.
    for (SceneObject* o : world->allObjects()) n += o->name() == name && !o->pendingRemoval() ? 1 : 0;
    return n;
  }
  float health() { return world.component<PlayerHealthbar>("HealthBar")->Health; }

  TestWorld world{{.game = true}};
};

TEST_F(ShootersTest, ATickAtFortyOneUnitsLowersTheAlarmAndOnlyShootersAlreadyFiringGoOn) {
  pistolFirePolice::startFiring = true;  // left over from another scene
  boot(Scene({Shooter("Far", {0, 0, 41}, "far"), Shooter("Other", {0, 0, -45}, "other")}));
  EXPECT_FALSE(pistolFirePolice::startFiring) << "every shooter lowers it when it starts";

  // The far shooter opens fire on its own; its ticks keep the alarm down, so the other stays silent.
  pistol("Far").EnemyFire();
  seconds(0.9f);
  EXPECT_EQ(plays("far"), 0) << "the first tick comes a second later";
  // 3.5 seconds have now passed, with ticks at one, two and three.
  seconds(2.6f);
  EXPECT_EQ(plays("far"), 3) << "one shot a second: each re-arm counts before the tick due with it";
  EXPECT_NEAR(pistol("Far").lastDistance(), 41.0f, 1e-3f);
  EXPECT_FLOAT_EQ(health(), 97.0f);
  EXPECT_FALSE(pistolFirePolice::startFiring);
  EXPECT_EQ(plays("other"), 0);
  EXPECT_FALSE(pistol("Other").firingScheduled());

  // Raised from elsewhere, the alarm brings the other in; the far tick lowers it again, and both keep
  // firing, since lowering it stops no shooter that has opened fire.
  pistolFirePolice::startFiring = true;
  // One frame is enough for the other shooter to notice the alarm. It has to do so before the far
  // shooter's next tick lowers it again.
  world.frames(1);
  EXPECT_TRUE(pistol("Other").firingScheduled());
  seconds(1.0f);
  EXPECT_FALSE(pistolFirePolice::startFiring);
  // Fresh baselines, because the two shooters opened fire at different times and their totals
  // differ.
  const int far = plays("far"), other = plays("other");
  seconds(3.0f);
  EXPECT_EQ(plays("far"), far + 3);
  EXPECT_EQ(plays("other"), other + 3);
  EXPECT_FALSE(pistolFirePolice::startFiring);

  // The player walks to 40 units of the far shooter: its next tick raises the alarm.
  world->destroy(*world.object("Other"));
  // From 41 to 1 along z is exactly 40 units, so the limit itself still counts as near enough.
  world.object("Player")->setPosition({0, 0, 1});
  seconds(1.0f);
  EXPECT_TRUE(pistolFirePolice::startFiring);
}

TEST_F(ShootersTest, WhatTheRayMeetsFirstDecidesTheShot) {
  struct Case {
    const char* what;
    bool wall;
    bool playerCollider;
    bool bullet;  // a bullet flies
    bool hurts;
    bool armedAfter;  // still armed right after the tick
  };
  for (const Case& c :
       {Case{"the player", false, true, true, true, false}, Case{"a wall", true, true, true, false, false},
        Case{"nothing", false, false, false, false, true}}) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> objects{Shooter("Police", {0, 0, 20}, "shot")};
    if (c.wall)
      objects.push_back(
          R"({"name": "Wall", "position": [0, 1, 10], "components": [{"type": "BoxCollider", "size": [6, 4, 0.5]}]})");
    boot(Scene(objects, c.playerCollider));
    // A baseline for the clip, since this test boots a scene for each case and looks only at the
    // shots added since.
    const int before = plays("shot");
    pistolFirePolice::startFiring = true;
    // One frame to notice the alarm and sixty for the second before the first shot.
    world.frames(61);  // the first tick
    ASSERT_EQ(plays("shot"), before + 1);
    pistolFirePolice& gun = pistol("Police");
    // After meeting something the pistol is disarmed until the second is up; after a ray that
    // meets nothing it stays armed.
    EXPECT_EQ(gun.armed(), c.armedAfter);
    EXPECT_FLOAT_EQ(health(), c.hurts ? 99.0f : 100.0f);
    EXPECT_EQ(count("Bullet"), c.bullet ? 1 : 0);
    EXPECT_EQ(count("Blood"), c.hurts ? 1 : 0);
    if (c.bullet) {
      SceneObject* bullet = world->find("Bullet");
      const glm::vec3 muzzle = world.object("Police/Pistol/Muzzle")->position();
      EXPECT_LT(glm::distance(bullet->position(), muzzle), 0.01f);
      // The aim runs from the muzzle to the surface facing the shooter. The wall is centred at z
      // 10 and half a unit thick, so its near face is at 10.25; the player's capsule has a radius
      // of 0.4, so its front is at 0.4.
      const glm::vec3 toward =
          glm::normalize((c.wall ? glm::vec3(0, 1.3f, 10.25f) : glm::vec3(0, 1.2f, 0.4f)) - muzzle);
      // The bullet's starting place is checked before this frame and its velocity after it, when
      // it has already moved on.
      world.frames(1);
      const glm::vec3 v = bullet->getComponent<Rigidbody>()->velocity();
      EXPECT_NEAR(glm::length(v), 200.0f, 1.0f);
      EXPECT_GT(glm::dot(glm::normalize(v), toward), 0.999f);
    }
    // Holds on to the first shot's blood in particular. A count by name would also see the second
    // shot's blood, and this reference turns null when its object is removed.
    Ref<SceneObject> firstBlood(world->find("Blood"));
    if (c.hurts) {
      EXPECT_NEAR(firstBlood->position().z, 0.4f, 0.05f) << "on the front of the player's capsule";
    }
    seconds(0.8f);
    EXPECT_EQ(plays("shot"), before + 1);
    EXPECT_EQ(gun.armed(), c.armedAfter) << "disarmed until the second is up";
    // 1.1 seconds after the first shot, so the second one has just been fired.
    seconds(0.3f);
    EXPECT_EQ(plays("shot"), before + 2) << "the next tick fires";
    if (c.hurts) {
      // The first blood is now 1.4 seconds old, and 1.6 after the next wait, on either side of its
      // second and a half.
      seconds(0.3f);
      EXPECT_TRUE(firstBlood.get());
      seconds(0.2f);
      EXPECT_FALSE(firstBlood.get()) << "the blood goes after a second and a half";
    }
    EXPECT_FLOAT_EQ(health(), c.hurts ? 98.0f : 100.0f);
    // Lowers the alarm before the next case raises it for itself.
    Reset();
  }
}

TEST_F(ShootersTest, PausingTheGameOverAndTheLossOfThePlayerStopAllFire) {
  struct Case {
    const char* what;
    // Null stands for the case in which the player is destroyed, as there is no flag to raise for
    // that.
    bool* flag;
  };
  for (const Case& c : {Case{"paused", &GameManager::GamePaused}, Case{"game over", &GameManager::GameOver},
                        Case{"player gone", nullptr}}) {
    SCOPED_TRACE(c.what);
    boot(Scene({Shooter("A", {0, 0, 20}, "a"), Shooter("B", {5, 0, 20}, "b")}));
    const int a = plays("a"), b = plays("b");
    pistolFirePolice::startFiring = true;
    // Long enough for one shot each and half a second short of the next.
    seconds(1.5f);
    ASSERT_EQ(plays("a"), a + 1);
    ASSERT_EQ(plays("b"), b + 1);
    if (c.flag) {
      *c.flag = true;
    } else {
      world->destroy(*world.object("Player"));
    }
    // Two frames for the pistols to notice and drop their schedule, well before their next shot is
    // due.
    world.frames(2);
    EXPECT_FALSE(pistol("A").firingScheduled());
    EXPECT_FALSE(pistol("B").firingScheduled());
    seconds(3.0f);
    EXPECT_EQ(plays("a") + plays("b"), a + b + 2);
    // A destroyed player cannot be brought back, so only the flag cases go on to resume. This
    // skips the Reset() below, which is harmless for the last case since TearDown() does the same.
    if (!c.flag) continue;
    // Back with the alarm still up: the first shot comes a second later.
    *c.flag = false;
    // The half second waited before the stop does not count: firing starts over with a full
    // second, so there is no shot at 0.9 and one at 1.1.
    seconds(0.9f);
    EXPECT_EQ(plays("a"), a + 1);
    seconds(0.2f);
    EXPECT_EQ(plays("a"), a + 2);
    EXPECT_EQ(plays("b"), b + 2);
    Reset();
  }
}

// A gang enemy at `z` on the street with its pistol, standing where it is unless a test gives it legs.
std::string Enemy(const std::string& name, float z, const std::string& extra = "") {
  // With 100 health and 25 damage an enemy dies on its fourth shot. The pistol's clip carries the
  // enemy's own name, so plays(name) counts its shots. Whatever is passed as extra lands right
  // behind the EnemyAI component and must begin with a comma to keep the JSON valid.
  return fmt::format(R"({{"name": "{0}", "tag": "Target", "position": [0, 0, {1}], "components": [{2},
    {{"type": "EnemyAI", "healthBar": 100, "damage": 25, "ragdoll": "ragdoll"}}{3}], "children": [
    {{"name": "Pistol", "components": [{{"type": "AudioSource", "playOnAwake": false}},
      {{"type": "pistolFirePolice", "bulletPoint": "{0}/Pistol/Muzzle", "pistolFire": {{"name": "{0}", "length": 0.3}}}}],
      "children": [{{"name": "Muzzle", "position": [0, 1.4, 0.7]}}]}}]}})",
                     name, z, fireAndRun, extra);
}

TEST_F(ShootersTest, InTheHoldFireMissionAPistolFiresOnlyWhileItsEnemyIsWithinTenUnits) {
  boot(Scene({Enemy("Gangster", 20), Shooter("Lone", {8, 0, 4}, "lone")}), "Level9");
  EnemyAI::attackNow = true;
  pistolFirePolice::startFiring = true;  // raised by another enemy, say
  // Three seconds would bring several shots if the alarm alone were enough.
  seconds(3.0f);
  EXPECT_EQ(plays("Gangster"), 0) << "chasing, 20 units away";
  EXPECT_FALSE(pistol("Gangster").firingScheduled());
  Animator* anim = world.component<Animator>("Gangster");
  EXPECT_TRUE(anim->getBool("Run"));
  EXPECT_FALSE(anim->getBool("Fire"));

  world.object("Player")->setPosition({0, 0, 11});  // 9 units
  world.frames(1);
  EXPECT_TRUE(anim->getBool("Fire"));
  EXPECT_FALSE(anim->getBool("Run"));
  EXPECT_TRUE(pistolFirePolice::startFiring);
  // Shots at one and two seconds.
  seconds(2.5f);
  EXPECT_EQ(plays("Gangster"), 2);

  // The limit is exclusive: 9 units lets the pistol fire, exactly 10 sends the enemy running again
  // and drops the schedule.
  world.object("Player")->setPosition({0, 0, 10});  // exactly 10: chasing again
  world.frames(2);
  EXPECT_FALSE(pistol("Gangster").firingScheduled());
  seconds(3.0f);
  EXPECT_EQ(plays("Gangster"), 2);
  // The lone pistol at (8, 0, 4) was under nine units from the player at the start with the alarm
  // up, so distance is not what kept it silent.
  EXPECT_EQ(plays("lone"), 0) << "a pistol of no enemy never fires in this mission";
}

TEST_F(ShootersTest, TheHoldFireOnlyCountsInItsMission) {
  boot(Scene({Shooter("Lone", {8, 0, 4}, "lone")}), "Level14");
  pistolFirePolice::startFiring = true;
  // The same pistol at the same place as in the test above, under another scene name, fires after
  // its usual second.
  seconds(1.1f);
  EXPECT_EQ(plays("lone"), 1);
}

TEST_F(ShootersTest, AnEnemyDiesOnItsFourthShotAndItsReplacementLeavesTheGangIdle) {
  // The wave is found through its "Instantiate" tag and has one replacement to give, so the first
  // death spawns an enemy and the second finds none left.
  boot(Scene({Enemy("Gangster", 30), R"({"name": "Wave", "tag": "Instantiate", "components": [
      {"type": "InstantiateEnemies", "points": ["Spawn"], "enemies": ["replacement"], "enemyInstantiation": 1}]})",
              R"({"name": "Spawn", "position": [3, 0, 40]})"}),
       "Level9");
  EXPECT_TRUE(Level14Manager::startCounting) << "raised by every gang enemy when it starts";
  world.log().clear();
  world.frames(3);
  EXPECT_EQ(world.log().count("False"), 3) << "the flag's value, every frame";
  auto* enemy = world.component<EnemyAI>("Gangster");
  // Turned so that a ragdoll which ignored the enemy's rotation would show.
  world.object("Gangster")->setRotation(FromEuler({0, 90, 0}));
  // 100 goes to 75, 50 and 25. A hit also raises attackNow, which is why the log switches from
  // "False" to "True".
  for (int shot = 1; shot <= 3; ++shot) {
    enemy->DecreasingHealth();
    world.frames(1);
    EXPECT_TRUE(EnemyAI::attackNow) << shot;
    EXPECT_FALSE(enemy->dead()) << shot;
  }
  EXPECT_TRUE(world.log().contains("True"));
  EXPECT_FLOAT_EQ(enemy->healthBar, 25.0f);
  // The fourth shot brings the health to 0. The enemy stays in the scene until the next frame, so
  // the fifth call still reaches it and must not leave a second ragdoll or use up another
  // replacement.
  enemy->DecreasingHealth();
  enemy->DecreasingHealth();  // a second shot before it is gone kills nothing more
  EXPECT_FALSE(EnemyAI::attackNow) << "the replacement lowered it as it came";
  ASSERT_EQ(count("EnemyRagdoll"), 1);
  SceneObject* ragdoll = world->find("EnemyRagdoll");
  EXPECT_NEAR(glm::distance(ragdoll->position(), glm::vec3(0, 0, 30)), 0.0f, 1e-4f);
  EXPECT_NEAR(EulerAngles(ragdoll->rotation()).y, 90.0f, 1e-2f);
  EXPECT_EQ(count("Replacement"), 1);
  world.frames(1);
  EXPECT_FALSE(world.object("Gangster"));
  // More frames, to show that no later update raises the flag again.
  world.frames(5);
  EXPECT_FALSE(EnemyAI::attackNow) << "the gang stands idle";
  // The wave had one replacement: the next death ends it.
  world.log().clear();
  auto* next = world->find("Replacement")->getComponent<EnemyAI>();
  // No frame runs between these shots. The scene gives the replacement no health of its own, so
  // the component's defaults have to make it die within four as well.
  for (int shot = 0; shot < 4; ++shot) next->DecreasingHealth();
  EXPECT_TRUE(world.log().contains("ImHere"));
  EXPECT_EQ(count("Replacement"), 0);
}

TEST_F(ShootersTest, AnAmbushRaisingTheFlagRightAfterSpawningItsEnemiesSetsThemOn) {
  boot(Scene({R"({"name": "Ambush", "components": [{"type": "EnemiesActive",
      "enemies": ["replacement", "replacement"], "insPoints": ["Door", "Door"]}]})",
              R"({"name": "Door", "position": [0, 0, 30]})", R"({"name": "Car", "tag": "OpponentCar"})"}),
       "Level9");
  // Called directly with the tagged car, so the test needs no trigger volume and no physics.
  world.component<EnemiesActive>("Ambush")->Enter(*world.object("Car"));
  ASSERT_EQ(count("Replacement"), 2);
  // Starting enemies lower attackNow, as the test above shows. If these started only in the frames
  // run here, they would undo the flag the ambush has just raised.
  world.frames(3);
  EXPECT_TRUE(EnemyAI::attackNow) << "the enemies it spawned came before the flag";
  // The door is at z 30 and the player at the origin, so the enemy came out at its spawn point and
  // is already measuring its distance.
  EXPECT_NEAR(world->find("Replacement")->getComponent<EnemyAI>()->distanceToPlayer(), 30.0f, 1e-3f);
}

TEST_F(ShootersTest, RunningAnEnemyOverKillsItAndLosesOnlyTheMissionWhereThatCounts) {
  struct Case {
    const char* scene;
    const char* tag;
    bool dies;
  };
  // One case in which both match, then one with the wrong tag and one with the wrong scene, so
  // each condition is shown to be needed by itself.
  for (const Case& c : {Case{"Level12", "Vehicle", true}, Case{"Level12", "OpponentCar", false},
                        Case{"Level14", "Vehicle", false}}) {
    SCOPED_TRACE(fmt::format("{} by a car tagged {}", c.scene, c.tag));
    boot(Scene({Enemy("Gangster", 30), fmt::format(R"({{"name": "Car", "tag": "{}", "components": [
        {{"type": "Rigidbody", "mass": 1000}}], "children": [{{"name": "Body", "components": [
        {{"type": "BoxCollider", "size": [2, 1, 4]}}]}}]}})",
                                                   c.tag)}),
         c.scene);
    // Built by hand the way a car made of several parts reports a hit: the touched object is the
    // untagged "Body", and only the rigidbody leads to the tagged car. A check of the touched
    // object's tag alone would miss it.
    Collision hit;
    hit.object = world.object("Car/Body");
    hit.rigidbody = world.component<Rigidbody>("Car");
    world.component<EnemyAI>("Gangster")->onCollisionEnter(hit);
    EXPECT_EQ(EnemyAI::attackNow, c.dies);
    EXPECT_EQ(GameManager::GameOver, c.dies);
    EXPECT_EQ(count("EnemyRagdoll"), c.dies ? 1 : 0);
    world.frames(1);
    EXPECT_EQ(world.object("Gangster") == nullptr, c.dies);
    Reset();
  }
}

TEST_F(ShootersTest, ACarDrivenIntoAnEnemyInTheRunOverMissionLosesIt) {
  // Goes into Enemy() as extra, hence the leading comma. Being kinematic, the enemy is not moved
  // by gravity or by the car's push.
  const std::string body = R"(, {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
      {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]})";
  boot(Scene({Enemy("Gangster", 30, body), R"({"name": "Car", "tag": "Vehicle", "position": [0, 0.6, 20],
      "components": [{"type": "Rigidbody", "mass": 1000, "useGravity": false},
        {"type": "BoxCollider", "size": [1.8, 1, 4]}]})"}),
       "Level12");
  // The car's front is at z 22 and the enemy's capsule begins at 29.6, so at 15 units a second
  // they meet after about half a second. The 120 frames below leave room to spare.
  world.component<Rigidbody>("Car")->setVelocity({0, 0, 15});
  for (int frame = 0; frame < 120 && !GameManager::GameOver; ++frame) world.frames(1);
  EXPECT_TRUE(GameManager::GameOver);
  EXPECT_EQ(count("EnemyRagdoll"), 1);
  world.frames(1);
  EXPECT_FALSE(world.object("Gangster"));
}

TEST_F(ShootersTest, EnemiesChaseThePlayerRoundAWallOnTheMeshAndStopToShootWithinTenUnits) {
  const std::string legs = R"(, {"type": "NavMeshAgent", "updateRotation": false, "radius": 0.4},
      {"type": "CharacterMover", "walkSpeed": 4})";
  // The ground box is one unit thick and centred at -0.5, which puts its top at y 0. The wall is a
  // child placed 1.5 above that centre, so it stands from y 0 to 2, blocks x from -6 to 6, and can
  // be passed only at its ends.
  boot(Scene({R"({"name": "Ground", "position": [0, -0.5, 0], "components": [
        {"type": "BoxCollider", "size": [60, 1, 80]}, {"type": "WalkableSurface"}], "children": [
        {"name": "Wall", "position": [0, 1.5, 20], "components": [{"type": "BoxCollider", "size": [12, 2, 1]}]}]})",
              Enemy("Gangster", 32, legs)}),
       "Level14");
  // Behind the wall as seen from the enemy, so the straight way is blocked. At 27 units it also
  // starts well outside shooting range.
  world.object("Player")->setPosition({0, 0, 5});
  world.frames(1);
  SceneObject& enemy = *world.object("Gangster");
  seconds(2.0f);
  EXPECT_NEAR(glm::distance(glm::vec2(enemy.position().x, enemy.position().z), glm::vec2(0, 32)), 0.0f, 0.05f)
      << "idle without the flag";

  EnemyAI::attackNow = true;
  float widest = 0.0f;
  // Ends when the enemy is within ten units, or after twenty seconds if it gets stuck, in which
  // case the assertion below fails.
  for (int frame = 0; frame < 60 * 20 && world.component<EnemyAI>("Gangster")->distanceToPlayer() >= 10.0f;
       ++frame) {
    world.frames(1);
    const glm::vec3 p = enemy.position();
    // The wall itself spans z 19.5 to 20.5. The band is half a unit wider on each side, slightly
    // more than the agent's radius of 0.4, so even brushing along the wall's faces counts as a
    // fault.
    EXPECT_FALSE(p.z > 19.0f && p.z < 21.0f && std::abs(p.x) < 6.0f)
        << "walked through the wall at frame " << frame << " at " << p.x << "," << p.y << "," << p.z
        << " on mesh " << world.component<NavMeshAgent>("Gangster")->isOnNavMesh();
    // Remembers how far out the enemy went. Passing an end of the wall needs more than 6, which
    // rules out a path that skipped the wall between two frames.
    widest = std::max(widest, std::abs(p.x));
  }
  auto* ai = world.component<EnemyAI>("Gangster");
  ASSERT_LT(ai->distanceToPlayer(), 10.0f);
  EXPECT_GT(widest, 6.0f) << "it went round the wall";
  world.frames(1);
  EXPECT_TRUE(pistolFirePolice::startFiring);
  EXPECT_TRUE(world.component<Animator>("Gangster")->getBool("Fire"));
  seconds(1.0f);  // the crowd brakes it at its acceleration
  const glm::vec3 stopped = enemy.position();
  // A further two seconds, long enough for the pistol's one shot a second to be heard and to reach
  // the player.
  seconds(2.0f);
  EXPECT_LT(glm::distance(enemy.position(), stopped), 0.05f) << "stands and shoots";
  EXPECT_GE(plays("Gangster"), 1);
  EXPECT_LT(health(), 100.0f) << "its shots reach the player";
}

}  // namespace
}  // namespace cm

namespace cm {
namespace {

TEST(ShippedShootersTest, EveryPistolAimsThroughItsOwnMuzzleAndTheZoneGangStartsTheCount) {
  TestWorld world{{.game = true}};
  struct Case {
    int level;
    std::size_t pistols;
  };
  // Level9 after one kill: the boss and the wave's first replacement.
  for (const auto [level, pistolCount] : {Case{4, 2}, Case{9, 2}, Case{12, 3}, Case{14, 3}}) {
    SCOPED_TRACE("Level" + std::to_string(level));
    // Lowered before each scene starts, because a gang enemy raises it on starting and a value
    // left by the scene before would hide a missing one.
    Level14Manager::startCounting = false;
    world.restart();
    world.startShippedScene(level);  // the missions' build indices are their numbers
    world.frames(2);
    // Level9's wave spawns from templates: a kill shows that the copy's pistol aims through its own muzzle.
    if (level == 9) {
      // The four hits kill the enemy, and the frame after them removes it and its pistol, so that
      // only the boss's and the replacement's are counted.
      for (int shot = 0; shot < 4; ++shot) world.component<EnemyAI>("GangEnemy")->DecreasingHealth();
      world.frames(1);
    }
    const std::vector<pistolFirePolice*> pistols = world->findObjectsOfType<pistolFirePolice>();
    EXPECT_EQ(pistols.size(), pistolCount);
    for (pistolFirePolice* pistol : pistols) {
      SceneObject* muzzle = pistol->bulletPoint.get();
      ASSERT_TRUE(muzzle) << pistol->object().path();
      // A copy made from a template must point at its own muzzle. If the reference still led to
      // the template's or another enemy's, the muzzle's parent would not be this pistol.
      EXPECT_EQ(muzzle->parent(), &pistol->object()) << pistol->object().path();
    }
    for (EnemyAI* enemy : world->findObjectsOfType<EnemyAI>())
      EXPECT_TRUE(enemy->object().getComponentInChildren<pistolFirePolice>()) << enemy->object().path();
    // Level4 is the one scene here that must leave the flag down, although it has pistols too.
    EXPECT_EQ(Level14Manager::startCounting, level != 4) << "raised by every gang enemy";
  }
  // This test has no fixture to reset the static flags, so it lowers them itself for whatever runs
  // next.
  EnemyAI::attackNow = false;
  pistolFirePolice::startFiring = false;
  Level14Manager::startCounting = false;
}

}  // namespace
}  // namespace cm
