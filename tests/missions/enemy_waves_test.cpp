// Enemy waves and the ambush: what each enemy death spawns, and when the level end shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/EnemyAI.h"
#include "missions/EnemiesActive.h"
#include "missions/InstantiateEnemies.h"
#include "platform/core/engine.h"
#include "platform/core/rotation_math.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "support/harness.h"

namespace cm {
namespace {

// One enemy alive at the start; two spawn points and two templates; a wave of three replacements.
constexpr const char* waveScene = R"({"objects": [
  {"name": "Wave", "tag": "Instantiate", "components": [{"type": "InstantiateEnemies",
    "points": ["P1", "P2"], "enemies": ["gunman", "brute"], "enemyInstantiation": 3, "levelClear": "LevelEnd"}]},
  {"name": "P1", "position": [5, 0, 5], "rotation": [0, 90, 0]},
  {"name": "P2", "position": [-5, 0, 5]},
  {"name": "Enemy0", "tag": "Target"},
  {"name": "LevelEnd", "active": false}],
 "templates": [{"id": "gunman", "name": "Gunman", "tag": "Target"}, {"id": "brute", "name": "Brute", "tag": "Target"}]})";

// Runs the wave scene from a file, because the component's behaviour depends on the scene's name
// and a build list entry can give the same file any name.
class EnemyWaveTest : public ::testing::Test {
 protected:
  void SetUp() override { file_ = world.writeFile("wave.json", waveScene); }
  // Loads the scene anew on each call and returns the component of that load. A reference from an
  // earlier boot belongs to the scene that was replaced, so loops take a fresh one per case.
  InstantiateEnemies& boot(const std::string& scene = "Level9") {
    world.setBuildList({{scene, file_}});
    world.switchScene(0);
    world.frames(1);
    return *world.component<InstantiateEnemies>("Wave");
  }
  // The oldest enemy alive dies: the wave hears of it while it still stands, then it goes.
  void killOne(InstantiateEnemies& wave) {
    // The list is taken before the wave is told, so it cannot contain the replacement that the
    // call may spawn. The enemy removed below is one that was alive when the death was reported.
    std::vector<SceneObject*> alive = world->findAllWithTag("Target");
    wave.InstantiateEnemy();
    if (!alive.empty()) world->destroy(*alive.front());
    // The frame lets the destruction take effect before a caller counts the targets again.
    world.frames(1);
  }
  // Both templates carry the "Target" tag, so replacements are found by tag and the enemy placed
  // in the scene is left out by name.
  std::vector<SceneObject*> spawned() {
    std::vector<SceneObject*> out;
    for (SceneObject* o : world->findAllWithTag("Target"))
      if (o->name() != "Enemy0") out.push_back(o);
    return out;
  }
  bool levelEndShown() { return world.object("LevelEnd")->activeSelf(); }

  TestWorld world{{.game = true}};

 private:
  std::string file_;
};

// With "enemyInstantiation" at 3, each of the first three deaths swaps one enemy for another, so
// exactly one replacement stands after each. The fourth finds the allowance used up, spawns
// nothing and ends the wave.
TEST_F(EnemyWaveTest, ThreeDeathsSpawnReplacementsAndTheFourthShowsTheLevelEnd) {
  InstantiateEnemies& wave = boot();
  for (int death = 1; death <= 3; ++death) {
    killOne(wave);
    ASSERT_EQ(spawned().size(), 1u) << "death " << death;
    EXPECT_FALSE(levelEndShown()) << "death " << death;
  }
  // The wave logs "ImHere" when it ends, so the text must be absent after three deaths and present
  // after the fourth.
  EXPECT_FALSE(world.log().contains("ImHere"));
  killOne(wave);
  EXPECT_TRUE(spawned().empty());
  EXPECT_TRUE(world.log().contains("ImHere"));
  EXPECT_TRUE(levelEndShown());
}

// After three deaths one replacement is left, and it still counts as a target when its own death
// is reported. Alone it makes one target and the level end shows; with the extra one there are two
// and it stays hidden. In "Level12" it stays hidden even for the last target.
TEST_F(EnemyWaveTest, TheWaveEndShowsTheLevelEndOnlyWhenTheDyingEnemyIsTheLastTarget) {
  struct Case {
    const char* scene;
    bool otherTargetLeft;
    bool shown;
  };
  for (const Case& c :
       {Case{"Level9", false, true}, Case{"Level9", true, false}, Case{"Level12", false, false}}) {
    SCOPED_TRACE(std::string(c.scene) + (c.otherTargetLeft ? " with another target" : ""));
    InstantiateEnemies& wave = boot(c.scene);
    for (int death = 0; death < 3; ++death) killOne(wave);
    if (c.otherTargetLeft) world->createObject("Sniper").setTag("Target");
    // Called without destroying anything, since the decision is made inside this call while the
    // dying enemy is still tagged.
    wave.InstantiateEnemy();
    EXPECT_TRUE(world.log().contains("ImHere"));
    EXPECT_EQ(levelEndShown(), c.shown);
    // The log outlasts the scene change, so without this the next case could pass on the text
    // logged by this one.
    world.log().clear();
  }
}

// The pick leaves out the last entry of a list. With two entries that leaves index 0 alone, hence
// "Gunman" at P1 for any seed; a pick over the full list would soon bring up a "Brute" or the
// other point.
TEST_F(EnemyWaveTest, WithTwoSpawnPointsAndTwoTemplatesEveryEnemyIsTheFirstAtTheFirstPoint) {
  // Many draws with several seeds: the last point and the last template are never picked.
  for (std::uint64_t seed : {1u, 7u, 12345u}) {
    world->random().seed(seed);
    InstantiateEnemies& wave = boot();
    // The allowance is raised to match the 40 calls, so each one spawns. Nobody is destroyed in
    // between, which leaves all 40 standing to be checked together.
    wave.enemyInstantiation = 40;
    for (int death = 0; death < 40; ++death) wave.InstantiateEnemy();
    const std::vector<SceneObject*> enemies = spawned();
    ASSERT_EQ(enemies.size(), 40u);
    for (SceneObject* enemy : enemies) {
      EXPECT_EQ(enemy->name(), "Gunman");
      EXPECT_NEAR(glm::distance(enemy->position(), glm::vec3(5, 0, 5)), 0.0f, 1e-4f);
      // P1 is turned by 90 degrees about y, so this shows that an enemy takes over the rotation of
      // its point as well as the position.
      EXPECT_NEAR(EulerAngles(enemy->rotation()).y, 90.0f, 1e-3f);
    }
  }
}

// A list of one entry uses that entry, although leaving out the last would leave nothing. An empty
// list spawns nobody, yet each death still counts towards the end of the wave.
TEST_F(EnemyWaveTest, ShortListsSpawnWhatTheyHaveAndTheWaveStillEnds) {
  struct Case {
    int points;
    int templates;
    bool spawns;  // each death brings a replacement; otherwise the scene starts with the whole wave
  };
  for (const Case& c : {Case{1, 1, true}, Case{0, 2, false}, Case{2, 0, false}, Case{0, 0, false}}) {
    SCOPED_TRACE(std::to_string(c.points) + " points, " + std::to_string(c.templates) + " templates");
    InstantiateEnemies& wave = boot();
    wave.points.resize(static_cast<std::size_t>(c.points));
    wave.enemies.resize(static_cast<std::size_t>(c.templates));
    // Without replacements the scene needs all its enemies up front: three extra plus Enemy0 make
    // four, and three deaths leave the one that the checks below expect.
    if (!c.spawns)
      for (int i = 0; i < 3; ++i) world->createObject("Waiting").setTag("Target");
    for (int death = 0; death < 3; ++death) killOne(wave);
    ASSERT_EQ(world->findAllWithTag("Target").size(), 1u);
    SceneObject* last = world->findWithTag("Target");
    EXPECT_EQ(last->name(), c.spawns ? "Gunman" : "Waiting");
    if (c.spawns) {
      EXPECT_NEAR(glm::distance(last->position(), glm::vec3(5, 0, 5)), 0.0f, 1e-4f);
    }
    // Three deaths met the short list but the warning appears once, so it is not repeated for each
    // spawn.
    EXPECT_EQ(world.log().count("too few to leave the last out"), 1);
    EXPECT_FALSE(world.log().contains("ImHere"));
    // The fourth death ends the wave in the same way whether or not the first three brought
    // replacements.
    killOne(wave);
    EXPECT_TRUE(world.log().contains("ImHere"));
    EXPECT_TRUE(levelEndShown());
    world.log().clear();
  }
}

// A car tagged "OpponentCar" driving into the ambush trigger, and a walker that does not count.
constexpr const char* ambushScene = R"({"objects": [
  {"name": "Ambush", "position": [0, 0, 20], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [6, 4, 6]},
    {"type": "EnemiesActive", "enemies": ["gunman", "brute", "brute"], "insPoints": ["In1", "In2", "In2"]}]},
  {"name": "In1", "position": [3, 0, 20]},
  {"name": "In2", "position": [-3, 0, 20], "rotation": [0, 180, 0]},
  {"name": "Opponent", "tag": "OpponentCar", "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
    {"type": "BoxCollider", "size": [1.8, 1, 4]}, {"type": "TrafficDriver"}]},
  {"name": "Walker", "tag": "Human", "position": [0, 0, 20], "components": [{"type": "Rigidbody", "isKinematic": true,
    "useGravity": false}, {"type": "BoxCollider", "size": [1, 2, 1]}]}],
 "templates": [{"id": "gunman", "name": "Gunman", "tag": "Target"}, {"id": "brute", "name": "Brute", "tag": "Target"}]})";

TEST(EnemiesActiveTest, TheOpponentCarIsStoppedAndTwoEnemiesAttackOnce) {
  // This flag is static and outlives a TestWorld, so a value left by another test would make the
  // checks below meaningless.
  EnemyAI::attackNow = false;
  TestWorld world{{.game = true}};
  world.loadText(ambushScene);
  world.frames(3);
  EXPECT_TRUE(world->findAllWithTag("Target").empty());  // the walker inside changes nothing
  EXPECT_FALSE(EnemyAI::attackNow);

  SceneObject& car = *world.object("Opponent");
  car.setPosition({0, 0, 20});
  world.frames(3);
  EXPECT_TRUE(EnemyAI::attackNow);
  EXPECT_FALSE(car.getComponent<TrafficDriver>()->enabled());
  EXPECT_EQ(car.getComponent<Rigidbody>()->constraints, static_cast<int>(FreezeAll));
  // Three templates and three points are listed, but two enemies appear: the first template at the
  // first point and the second at the second. The third pair is not used.
  ASSERT_EQ(world->findAllWithTag("Target").size(), 2u);
  SceneObject* gunman = world->find("Gunman");
  SceneObject* brute = world->find("Brute");
  ASSERT_TRUE(gunman && brute);
  EXPECT_NEAR(glm::distance(gunman->position(), glm::vec3(3, 0, 20)), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(brute->position(), glm::vec3(-3, 0, 20)), 0.0f, 1e-4f);
  EXPECT_NEAR(EulerAngles(brute->rotation()).y, 180.0f, 1e-3f);

  // Out and back in: the ambush has happened.
  EnemyAI::attackNow = false;
  // With the attack flag lowered by hand, a second ambush would show in two ways: the flag would
  // go up again, or there would be more than two targets.
  car.setPosition({0, 0, -20});
  world.frames(3);
  car.setPosition({0, 0, 20});
  world.frames(3);
  EXPECT_EQ(world->findAllWithTag("Target").size(), 2u);
  EXPECT_FALSE(EnemyAI::attackNow);
}

TEST(EnemiesActiveTest, WithOneTemplateSpawnsOneAndSaysSo) {
  EnemyAI::attackNow = false;
  TestWorld world{{.game = true}};
  world.loadText(ambushScene);
  world.frames(1);
  auto& ambush = *world.component<EnemiesActive>("Ambush");
  // Cuts the templates from three to one and leaves the points alone. The count follows the
  // shorter supply, and the attack starts all the same.
  ambush.enemies.resize(1);
  ambush.Enter(*world.object("Opponent"));
  EXPECT_EQ(world->findAllWithTag("Target").size(), 1u);
  EXPECT_TRUE(world.log().contains("spawning 1"));
  EXPECT_TRUE(EnemyAI::attackNow);
  // Lowered again because the static flag would carry over into whatever test runs next in this
  // process.
  EnemyAI::attackNow = false;
}

}  // namespace
}  // namespace cm
