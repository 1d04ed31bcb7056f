// Pedestrians the despawner removes are parked and handed out again: a reused pedestrian must start exactly
// as a new one, with handles into its old life empty, and one that died must never come back.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "combat/AICharacterControl.h"
#include "combat/DestroyGameObject.h"
#include "platform/core/engine.h"
#include "platform/kits/mover/character_mover.h"
#include "platform/kits/vehicles/pedestrian_spawner.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/media/animator.h"
#include "platform/media/audio.h"
#include "platform/media/mesh_renderer.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_system.h"
#include "support/alloc_counter.h"
#include "support/harness.h"

namespace cm {
namespace {

// Walkable ground round the player, a spawner that adds only when the test raises the limit, and a
// pedestrian shaped like the city's.
constexpr const char* reuseScene = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [100, 1, 100]},
                                                               {"type": "WalkableSurface"}]},
  {"name": "Player", "tag": "Player", "position": [0, 0, 0]},
  {"name": "Sign", "position": [5, 0, 5], "components": [{"type": "MeshRenderer", "mesh": "sign"}]},
  {"name": "Traffic", "components": [{"type": "TrafficManager", "maxHumans": 0},
     {"type": "PedestrianSpawner", "humanTemplates": ["walker"], "minSpawnDistance": 10, "maxSpawnDistance": 35,
      "spawnInterval": 0.5, "spawnsPerAttempt": 1}]}
 ],
 "templates": [
  {"id": "walkerRagdollOnTheStreet", "name": "WalkerRagdoll", "components": [{"type": "Ragdoll"}],
   "children": [{"name": "Torso", "position": [0, 0.9, 0],
                 "components": [{"type": "CapsuleCollider", "radius": 0.3, "height": 1.8}]}]},
  {"id": "walker", "name": "Walker", "tag": "Human",
   "components": [{"type": "Rigidbody", "mass": 70, "isKinematic": true},
                  {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.3, "height": 1.8},
                  {"type": "NavMeshAgent", "speed": 1.5, "radius": 0.4, "height": 1.8, "stoppingDistance": 0.5},
                  {"type": "Animator", "controller": {"parameters": [{"name": "Forward", "type": "float"},
                                                                     {"name": "Turn", "type": "float"}],
                                                      "layers": [{"states": [{"name": "Locomotion"}]}]}},
                  {"type": "CharacterMover", "walkSpeed": 1.5, "runSpeed": 4},
                  {"type": "AudioSource", "playOnAwake": false},
                  {"type": "AICharacterControl", "healthCounter": 30, "ragdoll": "walkerRagdollOnTheStreet",
                   "deathSoundClips": [{"name": "pedestrian_scream_one", "length": 1.2},
                                       {"name": "pedestrian_scream_two", "length": 1.2}]},
                  {"type": "DestroyGameObject", "myBody": "walkerBody", "human": true}],
   "children": [{"id": "walkerBody", "name": "Body",
                 "components": [{"type": "MeshRenderer", "mesh": "pedestrian", "center": [0, 0.9, 0],
                                 "size": [0.6, 1.8, 0.4]}]}]}]})";

// Values are compared as text, so four fixed decimals hide float noise below about 0.00005. The
// sign of zero still shows: -0.0 prints as -0.0000 and would not match 0.0000.
std::string Text(glm::vec3 v) { return fmt::format("({:.4f}, {:.4f}, {:.4f})", v.x, v.y, v.z); }
std::string Text(glm::quat q) { return fmt::format("({:.4f}, {:.4f}, {:.4f}, {:.4f})", q.w, q.x, q.y, q.z); }

// Everything about a pedestrian that does not depend on where it was put down or where it wanders to.
std::map<std::string, std::string> PedestrianState(Engine& engine, SceneObject& walker) {
  // Each part of the pedestrian gets its own labelled line, so when two snapshots differ the
  // printed maps show which part kept something. Anything that varies with the spawn point, such
  // as the walker's own position or the agent's destination, has to stay out or equal lives would
  // compare unequal.
  std::map<std::string, std::string> out;
  const auto yes = [](bool b) { return b ? "yes" : "no"; };
  out["tag"] = walker.tag();
  out["objects below"] = std::to_string(walker.children().size());
  // The child and the components below are dereferenced without a check, so this works only on a
  // pedestrian with the full set the walker template gives.
  SceneObject* bodyObject = walker.findChild("Body");
  out["body"] = fmt::format("pose {}{} active {}", Text(bodyObject->localPosition()),
                            Text(bodyObject->localRotation()), yes(bodyObject->activeSelf()));
  auto* ai = walker.getComponent<AICharacterControl>();
  // Records whether a MuckAbout call is pending, not when it is due.
  out["ai"] = fmt::format("enabled {} health {} clips {} scheduled {}", yes(ai->enabled()), ai->healthCounter,
                          ai->deathSoundClips.size(), yes(ai->isInvoking("MuckAbout")));
  auto* mover = walker.getComponent<CharacterMover>();
  out["mover"] =
      fmt::format("enabled {} running {} forward {:.3f} turn {:.3f} root speed {:.3f}", yes(mover->enabled()),
                  yes(mover->startRunning), mover->forwardAmount(), mover->turnAmount(), mover->rootSpeed());
  auto* animator = walker.getComponent<Animator>();
  out["animator"] =
      fmt::format("forward {:.3f} turn {:.3f} state {} at {:.3f}", animator->getFloat("Forward"),
                  animator->getFloat("Turn"), animator->currentStateName(), animator->normalizedTime());
  auto* agent = walker.getComponent<NavMeshAgent>();
  out["agent"] =
      fmt::format("enabled {} speed {} stopping {} moves {} turns {} on mesh {} path {}",
                  yes(agent->enabled()), agent->speed, agent->stoppingDistance, yes(agent->updatePosition),
                  yes(agent->updateRotation), yes(agent->isOnNavMesh()), yes(agent->hasPath()));
  auto* body = walker.getComponent<Rigidbody>();
  out["rigid body"] = fmt::format("velocity {} mass {} kinematic {} constraints {}", Text(body->velocity()),
                                  body->mass, yes(body->isKinematic), body->constraints);
  auto* capsule = walker.getComponent<CapsuleCollider>();
  out["collider"] = fmt::format("enabled {} trigger {}", yes(capsule->enabled()), yes(capsule->isTrigger));
  auto* source = walker.getComponent<AudioSource>();
  out["audio"] = fmt::format("playing {} clip '{}'", yes(source->isPlaying()), source->clip.name);
  // Pointers are reduced to a relation, "its own" or "set", because a printed address would say
  // nothing about whether the link is right.
  auto* despawner = walker.getComponent<DestroyGameObject>();
  out["despawner"] = fmt::format(
      "body is its own {} root {} distance {} human {}",
      yes(despawner->myBody.get() && despawner->myBody.get() == bodyObject->getComponent<MeshRenderer>()),
      despawner->myRoot ? "set" : "unset", despawner->clearDistance, yes(despawner->human));
  // These two count the whole world, not this walker. Snapshots are comparable only with the same
  // number of pedestrians about; an agent left in the crowd by an earlier life would push the
  // count up by one.
  const NavCrowd* crowd = NavigationSystem::Of(engine).crowd();
  out["crowd agents"] = std::to_string(crowd ? crowd->size() : 0);
  out["pedestrians counted"] = std::to_string(TrafficManager::manager->currentHumans);
  return out;
}

// Drives the spawner and the despawner through the traffic manager's limit and the player's
// position, so the tests go through the same spawning and parking as play does. The tests keep at
// most one pedestrian alive at a time.
class PedestrianReuseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.loadText(reuseScene, "pedestrian_reuse.json");
    manager = engine.find("Traffic")->getComponent<TrafficManager>();
    spawner = engine.find("Traffic")->getComponent<PedestrianSpawner>();
    player = engine.find("Player");
    // One frame runs the loaded objects before the first spawn. The scene's limit of 0 keeps the
    // spawner from adding anyone in it.
    world.frames(1);
  }
  // One more pedestrian, and the limit held where it is so the spawner's own updates add nobody.
  SceneObject* spawn() {
    // With nobody about, the limit goes from 0 to 1, SpawnNow fills the place, and the limit
    // settles at the new count of 1. If nothing was spawned it falls back to 0.
    manager->maxHumans = manager->currentHumans + 1;
    spawner->SpawnNow();
    manager->maxHumans = manager->currentHumans;
    // The last one found is the new one because callers spawn only when no other pedestrian is
    // alive. Null means that there is none at all.
    auto walkers = engine.findObjectsOfType<AICharacterControl>();
    return walkers.empty() ? nullptr : &walkers.back()->object();
  }
  // The player walks far off for a frame, so the despawner takes every pedestrian, then comes back; the
  // spawner replaces nobody meanwhile.
  void despawnAll() {
    // The limit has to drop first: with it still at 1, a count fallen to 0 would leave room for
    // the spawner's timed attempts to refill.
    manager->maxHumans = 0;
    player->setPosition({0, 0, 5000});
    world.frames(1);
    // The player must be back at the origin before the next spawn, since new pedestrians are
    // placed 10 to 35 from the player and the ground reaches only 50 each way.
    player->setPosition({0, 0, 0});
    world.frames(1);
  }
  std::size_t parked() { return SceneSystem::Of(engine).pooledIdle(spawner->humanTemplates.at(0)); }

  // At 0.05 s a frame, 20 frames are one second and 200 are ten.
  TestWorld world{{.game = true, .frameTime = 0.05f}};
  // Bound to world, so it must stay declared after it: members are initialised in declaration
  // order.
  Engine& engine = world.engine();
  TrafficManager* manager = nullptr;
  PedestrianSpawner* spawner = nullptr;
  SceneObject* player = nullptr;
};

TEST_F(PedestrianReuseTest, AWalkerShotChasedAndTamperedWithComesBackAsANewOne) {
  SceneObject* walker = spawn();
  ASSERT_NE(walker, nullptr);
  // Taken before any frame runs, then again after exactly one. The reused pedestrian is compared
  // at the same two moments, because a single frame can already change the state.
  const auto handedOut = PedestrianState(engine, *walker);
  world.frames(1);
  const auto firstFrame = PedestrianState(engine, *walker);

  // A life: it wanders, takes a shot and runs, is sent somewhere, and is changed the ways the game can.
  world.frames(200);
  auto* agent = walker->getComponent<NavMeshAgent>();
  ASSERT_TRUE(agent->hasPath()) << "it wanders";
  walker->sendMessage("DamageHealth");
  // Two seconds, enough for the mover's forward amount to build up past the 0.5 checked below.
  world.frames(40);
  ASSERT_TRUE(walker->getComponent<CharacterMover>()->startRunning) << "it flees";
  ASSERT_GT(walker->getComponent<CharacterMover>()->forwardAmount(), 0.5f);
  agent->SetDestination({20, 0, 20});
  agent->setStoppingDistance(3.0f);
  walker->setTag("Untagged");
  walker->findChild("Body")->setActive(false);
  walker->getComponent<Rigidbody>()->mass = 5.0f;
  auto* ai = walker->getComponent<AICharacterControl>();
  // Due in 30 s, far longer than the few frames left before it is parked, so the call is still
  // pending then and would show if parking failed to cancel it. The 5 s clip below is likewise
  // still playing.
  ai->invoke("MuckAbout", 30.0f);
  auto* source = walker->getComponent<AudioSource>();
  source->clip = {"shout", 5.0f};
  source->play();
  auto* despawner = walker->getComponent<DestroyGameObject>();
  // The sign outlives the walker, so a link that was not restored would still be valid and read as
  // "no" in the snapshot rather than as empty.
  despawner->myBody = engine.find("Sign")->getComponent<MeshRenderer>();
  despawner->myRoot = walker;
  despawner->clearDistance = 120.0f;
  world.frames(2);
  ASSERT_NE(PedestrianState(engine, *walker), firstFrame) << "the changes took";

  despawnAll();
  EXPECT_EQ(manager->currentHumans, 0);
  EXPECT_EQ(parked(), 1u);
  SceneObject* again = spawn();
  // Without the same address the comparisons below would prove nothing, as a freshly built copy
  // would pass them too.
  ASSERT_EQ(again, walker) << "the parked pedestrian is handed out again";
  EXPECT_EQ(parked(), 0u);
  EXPECT_EQ(PedestrianState(engine, *again), handedOut);
  world.frames(1);
  EXPECT_EQ(PedestrianState(engine, *again), firstFrame);

  // And it wanders off at a walk, as the first one did.
  world.frames(200);
  EXPECT_TRUE(again->getComponent<NavMeshAgent>()->hasPath());
  EXPECT_FALSE(again->getComponent<CharacterMover>()->startRunning);
  EXPECT_FLOAT_EQ(again->getComponent<NavMeshAgent>()->speed, 1.5f);
}

TEST_F(PedestrianReuseTest, HandlesIntoTheOldLifeReadEmptyAndTheNewLifeCountsItsOwnShots) {
  SceneObject* walker = spawn();
  ASSERT_NE(walker, nullptr);
  world.frames(20);
  walker->sendMessage("DamageHealth");
  world.frames(5);
  // Taken while the first life is still going. The object comes back at the same address, so a raw
  // pointer would look valid again; only the handles can tell the two lives apart.
  const Ref<SceneObject> oldWalker(walker);
  const Ref<SceneObject> oldBody(walker->findChild("Body"));
  const Ref<AICharacterControl> oldAi(walker->getComponent<AICharacterControl>());
  const Ref<NavMeshAgent> oldAgent(walker->getComponent<NavMeshAgent>());
  const Ref<CharacterMover> oldMover(walker->getComponent<CharacterMover>());
  const Ref<Animator> oldAnimator(walker->getComponent<Animator>());
  const Ref<MeshRenderer> oldRenderer(walker->findChild("Body")->getComponent<MeshRenderer>());
  despawnAll();
  SceneObject* again = spawn();
  ASSERT_EQ(again, walker);

  for (const bool empty : {!oldWalker, !oldBody, !oldAi, !oldAgent, !oldMover, !oldAnimator, !oldRenderer})
    EXPECT_TRUE(empty);
  // The despawner's link must lead to the renderer of the new life, although handles to the old
  // one are now empty.
  EXPECT_EQ(again->getComponent<DestroyGameObject>()->myBody.get(),
            again->findChild("Body")->getComponent<MeshRenderer>());
  // Its mover and agent are found anew: two more shots from a full 30 leave it alive and running.
  world.frames(5);
  // Each shot takes 10, so 30 goes to 10. Had the old life's 20 carried over, these two would have
  // brought it to 0 and killed it.
  again->sendMessage("DamageHealth");
  again->sendMessage("DamageHealth");
  world.frames(5);
  EXPECT_EQ(again->getComponent<AICharacterControl>()->healthCounter, 10);
  EXPECT_TRUE(again->getComponent<CharacterMover>()->startRunning);
  EXPECT_FLOAT_EQ(again->getComponent<NavMeshAgent>()->speed, 4.0f);
  EXPECT_FLOAT_EQ(again->getComponent<Animator>()->getFloat("Forward"), 1.0f);
}

TEST_F(PedestrianReuseTest, HandingOutAParkedPedestrianAllocatesNothing) {
  long worst = 0;
  for (int life = 0; life < 30; ++life) {
    // The limit is raised by hand instead of through spawn(), so that nothing but SpawnNow falls
    // between the two counts.
    manager->maxHumans = manager->currentHumans + 1;
    const long before = alloc::AllocationCount();
    spawner->SpawnNow();
    const long spent = alloc::AllocationCount() - before;
    manager->maxHumans = manager->currentHumans;
    // Guards against an empty success: a spawn that added nobody could also cost no allocations.
    ASSERT_EQ(manager->currentHumans, 1);
    world.frames(20);
    despawnAll();
    ASSERT_EQ(parked(), 1u) << "life " << life;
    // The first lives build the copy and grow the engine's lists to their working size.
    if (life >= 10) worst = std::max(worst, spent);
  }
  // The worst of lives 10 to 29, so a single allocation in any one of them fails the test.
  EXPECT_EQ(worst, 0);
}

TEST_F(PedestrianReuseTest, APedestrianThatDiedIsNeverHandedOutAgain) {
  struct Case {
    const char* death;
    bool shot;
  };
  // The second case starts with the pedestrian parked at the end of the first, so it also covers a
  // reused one dying.
  for (const Case c : {Case{"three shots", true}, Case{"a fast car", false}}) {
    SCOPED_TRACE(c.death);
    SceneObject* walker = spawn();
    ASSERT_NE(walker, nullptr);
    world.frames(10);
    const Ref<SceneObject> old(walker);
    if (c.shot) {
      // 30, 20, 10, 0: all three shots land within one frame, and the third is fatal.
      for (int i = 0; i < 3; ++i) walker->sendMessage("DamageHealth");
    } else {
      // The car needs no collider or body because the hit is reported directly. Its speed of 20 is
      // well over the limit of 10 for running someone over.
      SceneObject& car = *world.loadText(R"({"objects": [{"name": "Car", "tag": "Vehicle"}]})").front();
      walker->getComponent<AICharacterControl>()->HitBy(car, 20.0f);
      engine.destroy(car);
    }
    world.frames(1);
    // The handle is checked, not the walker pointer, which may no longer be used once the frame
    // has removed the object.
    EXPECT_FALSE(old) << "it died";
    EXPECT_EQ(manager->currentHumans, 0);
    // Despawning parks a pedestrian, dying does not: the pool stays empty and the next spawn has
    // to build a copy.
    EXPECT_EQ(parked(), 0u);
    SceneObject* next = spawn();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(manager->currentHumans, 1);
    // The address is not compared with the dead one's, since freed memory can be given out again.
    // What counts is that the components are there.
    EXPECT_NE(next->getComponent<AICharacterControl>(), nullptr) << "a new copy, whole";
    EXPECT_NE(next->getComponent<NavMeshAgent>(), nullptr);
    // Out of the way for the next case.
    despawnAll();
    ASSERT_EQ(manager->currentHumans, 0);
  }
}

}  // namespace
}  // namespace cm
