// One frame of a mission scene in the shared city with 40 traffic cars driving their routes.
#include <benchmark/benchmark.h>

#include <string>

#include "flow/ProfileStore.h"
#include "game/components.h"
#include "platform/core/engine.h"
#include "platform/setup/engine_components.h"
#include "platform/profile/profile_database.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/scene/scene_system.h"

namespace {

using namespace cm;

constexpr int kTrafficCars = 40;
// One physics step per frame, so every timed frame does the same work.
constexpr float kFrame = 0.02f;

void BM_CityFrame40Cars(benchmark::State& state) {
  RegisterEngineComponents(ComponentRegistry::Global());
  RegisterGameComponents(ComponentRegistry::Global());
  ProfileStore::Use(ProfileDatabase::InMemory());
  Engine engine;
  InstallEngineSystems(engine);
  SceneSystem::Of(engine).loadBuildList(std::string(CM_SOURCE_SCENES_DIR) + "/build.json");
  SceneSystem::Of(engine).switchScene(3);
  engine.frame(kFrame);
  TrafficManager* traffic = TrafficManager::manager.get();
  if (!traffic) {
    state.SkipWithError("no traffic manager in the mission scene");
    return;
  }
  // Fill the streets: the two cars the city starts with, the rest from the spawner, anywhere in town.
  traffic->maxVehicles = kTrafficCars;
  traffic->minSpawnDistance = 0.0f;
  traffic->maxSpawnDistance = 1000.0f;
  traffic->spawnClearance = 8.0f;
  for (int i = 0; i < 2000 && traffic->currentVehicles < kTrafficCars; ++i) {
    traffic->SpawnNow();
    engine.frame(kFrame);
  }
  for (int i = 0; i < 250; ++i) engine.frame(kFrame);  // five seconds: every car under way
  const auto drivers = engine.findObjectsOfType<TrafficDriver>().size();
  for (auto _ : state) engine.frame(kFrame);
  state.counters["traffic_cars"] = static_cast<double>(drivers);
  state.counters["objects"] = static_cast<double>(engine.allObjects().size());
}
BENCHMARK(BM_CityFrame40Cars)->Unit(benchmark::kMicrosecond);

}  // namespace
