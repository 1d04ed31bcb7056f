// The city as it ships, in a mission scene: its spawned pedestrians wander, flee, die into a ragdoll and
// are replaced; its spawned cars carry the despawner; its jogger runs between its stops.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <string>
#include <vector>

#include "combat/AICharacterControl.h"
#include "combat/AIScript.h"
#include "combat/DestroyGameObject.h"
#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/kits/character/ragdoll.h"
#include "platform/kits/mover/character_mover.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/media/audio.h"
#include "platform/physics/rigidbody.h"
#include "support/harness.h"

namespace cm {
namespace {

constexpr int level3 = 3;  // build index of "Level3"

std::vector<SceneObject*> Pedestrians(Engine& engine) {
  std::vector<SceneObject*> out;
  for (AICharacterControl* ai : engine.findObjectsOfType<AICharacterControl>()) out.push_back(&ai->object());
  return out;
}

TEST(CityPedestriansTest, SpawnedPedestriansWanderFleeDieAndAreReplaced) {
  TestWorld world{{.game = true}};
  world.startShippedScene(level3);
  world.frames(60 * 8);
  TrafficManager& manager = *TrafficManager::manager.get();
  ASSERT_EQ(manager.currentHumans, manager.maxHumans);
  std::vector<SceneObject*> walkers = Pedestrians(world.engine());
  ASSERT_EQ(static_cast<int>(walkers.size()), manager.maxHumans);
  for (SceneObject* walker : walkers) {
    EXPECT_TRUE(walker->compareTag("Human"));
    EXPECT_NE(walker->getComponent<DestroyGameObject>(), nullptr);
  }

  std::vector<glm::vec3> before;
  for (SceneObject* walker : walkers) before.push_back(walker->position());
  world.frames(60 * 3);
  int moved = 0;
  for (std::size_t i = 0; i < walkers.size(); ++i)
    if (glm::distance(walkers[i]->position(), before[i]) > 1.0f) ++moved;
  EXPECT_GT(moved, manager.maxHumans / 2) << "most of them walk somewhere";

  SceneObject& victim = *walkers.front();
  const Ref<SceneObject> victimRef(&victim);
  victim.sendMessage("DamageHealth");
  world.frames(30);
  EXPECT_TRUE(victim.getComponent<CharacterMover>()->startRunning);
  EXPECT_GT(world.log().count("StartingRunning"), 20);
  victim.sendMessage("DamageHealth");
  victim.sendMessage("DamageHealth");
  world.frames(1);
  EXPECT_EQ(victimRef.get(), nullptr);
  // The count follows the living, whether or not the spawner has already put someone in its place.
  EXPECT_EQ(static_cast<int>(Pedestrians(world.engine()).size()), manager.currentHumans);
  EXPECT_EQ(ProfileStore::ReadInt("KillScore"), 100);
  Ragdoll* body = world->findObjectOfType<Ragdoll>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->object().name(), "PedestrianRagdoll");
  EXPECT_GE(body->pieces().size(), 5u);
  const Ref<SceneObject> bodyRef(&body->object());
  std::vector<Ref<SceneObject>> pieces;
  for (Rigidbody* piece : body->pieces()) pieces.emplace_back(&piece->object());
  const AudioSystem& audio = *world->system<AudioSystem>();
  EXPECT_EQ(audio.countPlays("pedestrian_death1") + audio.countPlays("pedestrian_death2") +
                audio.countPlays("pedestrian_death3"),
            1);
  // The spawner tops the count up again.
  world.frames(60 * 3);
  EXPECT_EQ(manager.currentHumans, manager.maxHumans);
  // The body lies five seconds, then it and every piece are gone.
  EXPECT_NE(bodyRef.get(), nullptr);
  world.frames(60 * 2 + 30);
  EXPECT_EQ(bodyRef.get(), nullptr);
  for (const Ref<SceneObject>& piece : pieces) EXPECT_EQ(piece.get(), nullptr);
  EXPECT_EQ(static_cast<int>(Pedestrians(world.engine()).size()), manager.maxHumans);

  // Spawned traffic (not the two cars placed in the city) can be taken away.
  int spawnedCars = 0;
  for (TrafficDriver* driver : world->findObjectsOfType<TrafficDriver>())
    if (driver->object().name() == "TrafficCar") {
      ++spawnedCars;
      const DestroyGameObject* despawner = driver->object().getComponent<DestroyGameObject>();
      ASSERT_NE(despawner, nullptr);
      EXPECT_TRUE(despawner->vehicle);
      EXPECT_FALSE(despawner->human);
    }
  EXPECT_GT(spawnedCars, 0);

  // The jogger has left its start for the west stop and turned back east.
  SceneObject& jogger = *world->find("Jogger");
  EXPECT_GT(glm::distance(jogger.position(), glm::vec3(-100, 0, 200)), 20.0f);
  EXPECT_NEAR(jogger.position().z, 200.0f, 5.0f);
}

}  // namespace
}  // namespace cm
