// Pedestrians: wandering the mesh, fleeing once shot, dying by shots (with cash) or under a fast car
// (without), the counts the spawner relies on, and the despawner that keeps what is on screen.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "combat/AICharacterControl.h"
#include "combat/DestroyGameObject.h"
#include "flow/ProfileStore.h"
#include "game/components.h"
#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/kits/mover/character_mover.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/media/animator.h"
#include "platform/media/audio.h"
#include "platform/media/mesh_renderer.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/setup/engine_components.h"
#include "support/harness.h"

namespace cm {
namespace {

// Stands in for the scene's cash dropper: remembers whom it was asked to drop cash for.
class CashDropper : public Component {
 public:
  static void Describe(TypeBuilder<CashDropper>& t) {
    t.operation("InstantiateCashModel", &CashDropper::InstantiateCashModel);
  }
  void InstantiateCashModel(SceneObject* who) { drops.push_back(who ? who->name() : std::string("null")); }
  std::vector<std::string> drops;
};

// The game's registry with the stand-in under the cash dropper's name, ahead of anything else of that name.
const ComponentRegistry& RegistryWithCashDropper() {
  static ComponentRegistry registry = [] {
    ComponentRegistry r;
    r.add<CashDropper>("InstantiateCash");
    RegisterEngineComponents(r);
    RegisterGameComponents(r);
    return r;
  }();
  return registry;
}

constexpr const char* pedestrianJson = R"(
  {"name": "Walker", "tag": "Human", "position": [0, 0, 0], "components": [
    {"type": "Rigidbody", "mass": 70, "isKinematic": true},
    {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.3, "height": 1.8},
    {"type": "NavMeshAgent", "speed": 1.5, "radius": 0.4, "height": 1.8, "stoppingDistance": 0.5},
    {"type": "Animator", "controller": {"parameters": [{"name": "Forward", "type": "float"}, {"name": "Turn", "type": "float"}],
                                        "layers": [{"states": [{"name": "Locomotion"}]}]}},
    {"type": "CharacterMover", "walkSpeed": 1.5, "runSpeed": 4},
    {"type": "AudioSource", "playOnAwake": false},
    {"type": "AICharacterControl", "healthCounter": HEALTH, "ragdoll": "body",
     "deathSoundClips": [{"name": "scream1", "length": 1}, {"name": "scream2", "length": 1}]}]})";

// A 60 x 60 square of ground, the traffic manager counting one pedestrian, the player at the south edge.
std::string Scene(int health, bool withCash, const std::string& extra = "") {
  std::string walker = pedestrianJson;
  walker.replace(walker.find("HEALTH"), 6, std::to_string(health));
  std::string objects = R"(
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [60, 1, 60]},
                                                                 {"type": "WalkableSurface"}]},
    {"name": "Player", "tag": "Player", "position": [0, 0, -28]},
    {"name": "Traffic", "components": [{"type": "TrafficManager", "maxHumans": 5, "currentHumans": 1}]},)";
  if (withCash) objects += R"({"name": "CashDrops", "components": [{"type": "InstantiateCash"}]},)";
  objects += walker + extra;
  return R"({"objects": [)" + objects + R"(],
    "templates": [{"id": "body", "name": "WalkerRagdoll", "components": [{"type": "Ragdoll"}],
                   "children": [{"name": "Torso", "position": [0, 0.9, 0],
                                 "components": [{"type": "CapsuleCollider", "radius": 0.3, "height": 1.8}]}]}]})";
}

class PedestrianTest : public ::testing::Test {
 protected:
  void load(int health = 30, bool withCash = true, const std::string& extra = "") {
    world->setRegistry(RegistryWithCashDropper());
    world.loadText(Scene(health, withCash, extra), "pedestrians.json");
    world.frames(2);
  }
  SceneObject* walker() { return world->find("Walker"); }
  AICharacterControl& ai() { return *walker()->getComponent<AICharacterControl>(); }
  CharacterMover& mover() { return *walker()->getComponent<CharacterMover>(); }
  NavMeshAgent& agent() { return *walker()->getComponent<NavMeshAgent>(); }
  int humans() { return TrafficManager::manager->currentHumans; }
  int screams() {
    const AudioSystem& audio = *world->system<AudioSystem>();
    return audio.countPlays("scream1") + audio.countPlays("scream2");
  }
  std::vector<std::string> drops() {
    SceneObject* cash = world->find("CashDrops");
    return cash ? cash->getComponent<CashDropper>()->drops : std::vector<std::string>{};
  }

  TestWorld world{{.game = true, .frameTime = 0.05f}};
  LogCapture& log = world.log();
};

TEST_F(PedestrianTest, WandersToOneNewPointOnTheMeshAfterAnother) {
  load();
  const glm::vec3 start = walker()->position();
  std::set<std::tuple<int, int>> destinations;
  float farthest = 0.0f;
  for (int i = 0; i < 1200; ++i) {
    world.frames(1);
    const glm::vec3 d = agent().destination();
    // Every target is a point of the ground's mesh, the first area.
    EXPECT_LE(std::abs(d.x), 30.0f);
    EXPECT_LE(std::abs(d.z), 30.0f);
    destinations.insert({static_cast<int>(d.x * 10), static_cast<int>(d.z * 10)});
    farthest = std::max(farthest, glm::distance(walker()->position(), start));
  }
  // Arrived, then off to the next one: a minute of walking passes several targets.
  EXPECT_GE(destinations.size(), 3u);
  EXPECT_GT(farthest, 5.0f);
  // The mover turns the body, the agent only carries it.
  EXPECT_FALSE(agent().updateRotation);
  EXPECT_TRUE(agent().updatePosition);
  EXPECT_LT(mover().forwardAmount(), 1.0f);
  EXPECT_EQ(log.count("StartingRunning"), 0);
}

TEST_F(PedestrianTest, FleesAtARunFromTheFirstShotOn) {
  load();
  world.frames(20);
  ai().DamageHealth();
  world.frames(10);
  ASSERT_NE(walker(), nullptr) << "one shot of three does not kill";
  EXPECT_EQ(ai().healthCounter, 20);
  EXPECT_TRUE(mover().startRunning);
  EXPECT_FLOAT_EQ(walker()->getComponent<Animator>()->getFloat("Forward"), 1.0f);
  EXPECT_FLOAT_EQ(agent().speed, 4.0f);
  EXPECT_GE(log.count("StartingRunning"), 10);
  EXPECT_EQ(humans(), 1);
  EXPECT_EQ(ProfileStore::ReadInt("KillScore"), 0);
}

TEST_F(PedestrianTest, DiesOnTheShotThatTakesTheLastHealthAndDropsCash) {
  struct Case {
    int health;
    int shotsToDie;
  };
  for (const Case c : {Case{30, 3}, Case{25, 3}, Case{10, 1}, Case{0, 1}}) {
    SCOPED_TRACE(c.health);
    world.restart();
    log.clear();
    load(c.health);
    for (int shot = 1; shot < c.shotsToDie; ++shot) {
      walker()->sendMessage("DamageHealth");
      world.frames(1);
      ASSERT_NE(walker(), nullptr);
    }
    world.frames(10);
    const glm::vec3 lastSeen = walker()->position();
    walker()->sendMessage("DamageHealth");
    // Shots landing in the same frame after the fatal one change nothing.
    walker()->sendMessage("DamageHealth", {}, false);
    EXPECT_EQ(drops(), std::vector<std::string>{"Walker"});
    EXPECT_EQ(log.count("CashDrops (InstantiateCash)"), 1);
    world.frames(1);
    EXPECT_EQ(walker(), nullptr);
    SceneObject* body = world->find("WalkerRagdoll");
    ASSERT_NE(body, nullptr);
    EXPECT_LT(glm::distance(body->position(), lastSeen), 0.5f);
    EXPECT_EQ(humans(), 0);
    EXPECT_EQ(screams(), 1);
    EXPECT_EQ(ProfileStore::ReadInt("KillScore"), 100);
    ProfileStore::WriteInt("KillScore", 0);
  }
}

TEST_F(PedestrianTest, AShotDeathWithoutACashDropperStillCounts) {
  load(10, /*withCash=*/false);
  ProfileStore::WriteInt("KillScore", 250);
  ai().DamageHealth();
  world.frames(1);
  EXPECT_EQ(walker(), nullptr);
  EXPECT_NE(world->find("WalkerRagdoll"), nullptr);
  EXPECT_EQ(humans(), 0);
  EXPECT_EQ(screams(), 1);
  EXPECT_EQ(ProfileStore::ReadInt("KillScore"), 350);
  EXPECT_EQ(log.count("no InstantiateCash in the scene: Walker drops no cash"), 1);
  EXPECT_EQ(log.count("Error in"), 0);
}

// A car driven straight at the standing pedestrian through the physics step.
constexpr const char* carJson = R"(,
  {"name": "Car", "tag": "Vehicle", "position": [0, 1, -12], "components": [
    {"type": "Rigidbody", "mass": 1200, "useGravity": false},
    {"type": "BoxCollider", "size": [1.8, 1.0, 4.2]}]})";

TEST_F(PedestrianTest, ACarFasterThanTenRunsItOverWithoutCash) {
  struct Case {
    float speed;
    const char* tag;
    bool dies;
  };
  for (const Case c :
       {Case{12.0f, "Vehicle", true}, Case{9.0f, "Vehicle", false}, Case{20.0f, "Untagged", false}}) {
    SCOPED_TRACE(testing::Message() << c.speed << " " << c.tag);
    world.restart();
    load(30, true, carJson);
    // Standing still, so the car's speed is all there is to the impact.
    agent().setUpdatePosition(false);
    ai().setEnabled(false);
    SceneObject& car = *world->find("Car");
    car.setTag(c.tag);
    Rigidbody& body = *car.getComponent<Rigidbody>();
    bool touched = false;
    for (int i = 0; i < 60 && walker(); ++i) {
      body.setVelocity({0, 0, c.speed});
      world.frames(1);
      touched = touched || car.position().z > -2.6f;
    }
    ASSERT_TRUE(touched) << "the car never reached the pedestrian";
    EXPECT_EQ(walker() == nullptr, c.dies);
    EXPECT_EQ(world->find("WalkerRagdoll") != nullptr, c.dies);
    EXPECT_EQ(humans(), c.dies ? 0 : 1);
    EXPECT_EQ(screams(), c.dies ? 1 : 0);
    EXPECT_EQ(ProfileStore::ReadInt("KillScore"), c.dies ? 100 : 0);
    EXPECT_TRUE(drops().empty());
    ProfileStore::WriteInt("KillScore", 0);
  }
}

TEST_F(PedestrianTest, TheRunOverLimitIsExclusive) {
  load();
  const SceneObject& car = *world.loadText(R"({"objects": [{"name": "Car", "tag": "Vehicle"}]})").front();
  AICharacterControl& control = ai();
  control.HitBy(car, 10.0f);
  world.frames(1);
  ASSERT_NE(walker(), nullptr);
  EXPECT_EQ(humans(), 1);
  control.HitBy(car, 10.01f);
  // A second impact in the same step finds it dead already.
  control.HitBy(car, 30.0f);
  world.frames(1);
  EXPECT_EQ(walker(), nullptr);
  EXPECT_EQ(humans(), 0);
  EXPECT_EQ(ProfileStore::ReadInt("KillScore"), 100);
}

// The despawner on a pedestrian and on a car, a camera looking north from the player.
constexpr const char* despawnScene = R"({"objects": [
  {"name": "Player", "tag": "Player", "position": [0, 0, 0]},
  {"name": "Eye", "tag": "MainCamera", "position": [0, 1.7, 0], "components": [{"type": "Camera", "farClipPlane": 1000}]},
  {"name": "Traffic", "components": [{"type": "TrafficManager", "currentHumans": 3, "currentVehicles": 2}]},
  {"name": "Person", "position": [0, 0, 100], "components": [{"type": "DestroyGameObject", "myRoot": "Person",
    "myBody": "Person/Model", "human": true}],
   "children": [{"name": "Model", "components": [{"type": "MeshRenderer", "mesh": "person", "center": [0, 0.9, 0],
                                                 "size": [0.6, 1.8, 0.6]}]}]},
  {"name": "Car", "position": [0, 1, -100], "children": [
    {"name": "Despawn", "components": [{"type": "DestroyGameObject", "myRoot": "Car", "myBody": "Car/Model",
                                        "vehicle": true}]},
    {"name": "Model", "components": [{"type": "MeshRenderer", "mesh": "car", "size": [2, 1, 4]}]}]}
]})";

TEST(DestroyGameObjectTest, FarAndUnseenGoesAndLowersItsCountOnScreenStaysHoweverFar) {
  TestWorld world{{.game = true}};
  world.loadText(despawnScene);
  world.frames(2);
  TrafficManager& manager = *TrafficManager::manager.get();
  // Both 100 away: within the default 150 nothing goes.
  EXPECT_NE(world->find("Person"), nullptr);
  EXPECT_NE(world->find("Car"), nullptr);

  // Ahead of the camera, 900 away: seen, so it stays.
  world->find("Person")->setPosition({0, 0, 900});
  world->find("Car")->setPosition({0, 1, -900});
  world.frames(3);
  ASSERT_NE(world->find("Person"), nullptr);
  EXPECT_EQ(manager.currentHumans, 3);
  // The car behind is unseen: it goes, with its whole root, once, and only the car count drops.
  EXPECT_EQ(world->find("Car"), nullptr);
  EXPECT_EQ(manager.currentVehicles, 1);
  EXPECT_EQ(world.log().count("destory"), 1);

  // The same pedestrian out of sight (a renderer switched off, as behind the camera) goes.
  world->find("Person/Model")->getComponent<MeshRenderer>()->setEnabled(false);
  world.frames(3);
  EXPECT_EQ(world->find("Person"), nullptr);
  EXPECT_EQ(manager.currentHumans, 2);
  EXPECT_EQ(manager.currentVehicles, 1);
  EXPECT_EQ(world.log().count("destory"), 2);
}

TEST(DestroyGameObjectTest, DoesNothingWithoutAManagerOrAPlayer) {
  TestWorld world{{.game = true}};
  world.loadText(R"({"objects": [
    {"name": "Person", "position": [0, 0, -500], "components": [{"type": "DestroyGameObject", "human": true}]}]})");
  world.frames(5);
  EXPECT_NE(world->find("Person"), nullptr);
  world.loadText(
      R"({"objects": [{"name": "Traffic", "components": [{"type": "TrafficManager", "currentHumans": 1}]}]})");
  world.frames(5);
  // A manager that tracks no player (none is tagged so) takes nothing away either.
  EXPECT_NE(world->find("Person"), nullptr);
  EXPECT_EQ(TrafficManager::manager->currentHumans, 1);
}

}  // namespace
}  // namespace cm
