// Frames of the game as it ships: the menu, a mission in the shared city with 12, 40 or 96 traffic cars,
// and a gang mission with crowds and shooters, each beside the Bullet and Detour work the same frame asks
// for (its step, its ray casts and its crowd update, called directly).
#include <benchmark/benchmark.h>

#include <DetourCrowd.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "combat/AICharacterControl.h"
#include "combat/EnemyAI.h"
#include "combat/PlayerHealthbar.h"
#include "flow/GameManager.h"
#include "flow/ProfileStore.h"
#include "game/components.h"
#include "missions/InstantiateEnemies.h"
#include "platform/core/engine.h"
#include "platform/kits/vehicles/pedestrian_spawner.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/navigation/nav_crowd.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/physics_system.h"
#include "platform/profile/profile_database.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/scene_system.h"
#include "platform/setup/engine_components.h"
#include "support/alloc_counter.h"

namespace {

using namespace cm;

// The halves are timed in this thread's CPU time: on a shared machine a wall clock also counts the
// moments another process had the core, which land on either half at random.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One physics step per frame, so every timed frame does the same work.
constexpr float kFrame = 0.02f;
constexpr int kMenu = 2;
constexpr int kLevel3 = 3;
constexpr int kLevel12 = 12;  // the gang mission, in the same city
constexpr int kRepetitions = 10;

double Max(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

// With the build's navigation mesh bake, as the game runs; without it every city switch builds with Recast.
std::unique_ptr<Engine> Boot(int buildIndex, bool shippedBake = true) {
  RegisterEngineComponents(ComponentRegistry::Global());
  RegisterGameComponents(ComponentRegistry::Global());
  ProfileStore::Use(ProfileDatabase::InMemory());
  auto engine = std::make_unique<Engine>();
  InstallEngineSystems(*engine);
  if (shippedBake) NavigationSystem::Of(*engine).setShippedBakeDirectory(CM_BUILT_NAVMESH_DIR);
  SceneSystem::Of(*engine).loadBuildList(std::string(CM_SOURCE_SCENES_DIR) + "/build.json");
  SceneSystem::Of(*engine).switchScene(buildIndex);
  return engine;
}

// Level3 with its streets filled by the spawner, five seconds on so every car is under way; or the gang
// mission (Level12) with 150 pedestrians, 40 cars and 12 gang enemies after the player.
struct City {
  std::unique_ptr<Engine> engine;
  int cars = 0;
  bool combat = false;
  std::vector<PhysicsWorld::RaySegment> rays;
  double frameSeconds = 0.0;
  double floorSeconds = 0.0;
};

constexpr int kCombatCars = 40;
constexpr int kCombatPedestrians = 150;
constexpr int kCombatShooters = 12;

// The scene's three gang enemies and more from the wave's template on a ring around the player, some in
// range and some chasing; the player takes no damage, so the fight goes on for as long as it is timed.
void ArmTheGang(Engine& engine) {
  SceneObject* player = engine.findWithTag("Player");
  const auto* wave = engine.findObjectOfType<InstantiateEnemies>();
  if (!player || !wave || wave->enemies.empty()) return;
  if (auto* health = engine.findObjectOfType<PlayerHealthbar>()) health->DecreaseHealth = 0.0f;
  const int present = static_cast<int>(engine.findObjectsOfType<EnemyAI>().size());
  for (int i = present; i < kCombatShooters; ++i) {
    const float angle = static_cast<float>(i) * 2.0f * std::numbers::pi_v<float> / kCombatShooters;
    const float radius = 6.0f + 3.0f * static_cast<float>(i % 5);
    const glm::vec3 at = player->position() + radius * glm::vec3(std::sin(angle), 0.0f, std::cos(angle));
    engine.instantiate(wave->enemies.front(), at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  }
  engine.frame(kFrame);  // the new enemies wake, and waking lowers the flag
  EnemyAI::attackNow = true;
}

City& CityWith(int cars, bool combat = false) {
  // Left alive at exit: torn down after the engine's own tables, it would tear into freed memory.
  // One world at a time: the game's managers and alarms are process-wide.
  static City* city = nullptr;
  if (city && city->cars == cars && city->combat == combat) return *city;
  delete city;
  city = new City;
  city->engine = Boot(combat ? kLevel12 : kLevel3);
  Engine& engine = *city->engine;
  engine.frame(kFrame);
  if (combat) {
    if (auto* spawner = engine.findObjectOfType<PedestrianSpawner>()) {
      spawner->minSpawnDistance = 0.0f;
      spawner->maxSpawnDistance = 150.0f;
      spawner->spawnsPerAttempt = kCombatPedestrians;
    }
    if (TrafficManager* traffic = engine.findObjectOfType<TrafficManager>())
      traffic->maxHumans = kCombatPedestrians;
  }
  if (TrafficManager* traffic = engine.findObjectOfType<TrafficManager>()) {
    traffic->maxVehicles = cars;
    traffic->minSpawnDistance = 0.0f;
    traffic->maxSpawnDistance = 1000.0f;
    traffic->spawnClearance = 8.0f;
    for (int i = 0; i < 4000 && traffic->currentVehicles < cars; ++i) {
      traffic->SpawnNow();
      engine.frame(kFrame);
    }
  }
  if (combat) {
    auto* spawner = engine.findObjectOfType<PedestrianSpawner>();
    const TrafficManager* traffic = engine.findObjectOfType<TrafficManager>();
    for (int i = 0; spawner && traffic && i < 200 && traffic->currentHumans < kCombatPedestrians; ++i) {
      spawner->SpawnNow();
      engine.frame(kFrame);
    }
    ArmTheGang(engine);
  }
  for (int i = 0; i < 250; ++i) engine.frame(kFrame);
  city->cars = cars;
  city->combat = combat;
  return *city;
}

// A frame of the game, then the floor: the same world stepped by Bullet, the frame's rays cast by Bullet
// and its crowd updated by Detour. Both benchmarks run both halves, so they see the same world; each
// reports its own half.
enum class Half { Frame, Floor };

void CityFrame(benchmark::State& state, Half half, bool combat) {
  City& city = combat ? CityWith(kCombatCars, true) : CityWith(static_cast<int>(state.range(0)));
  Engine& engine = *city.engine;
  PhysicsWorld& world = PhysicsSystem::Of(engine).world();
  btDiscreteDynamicsWorld& bullet = world.bulletWorld();
  NavCrowd* crowd = NavigationSystem::Of(engine).crowd();
  city.rays.reserve(4096);
  double frameSeconds = 0.0;
  double floorSeconds = 0.0;
  long allocations = 0;
  alloc::CountLibraryAllocations(true);
  for (auto _ : state) {
    city.rays.clear();
    world.recordRays(&city.rays);
    const long before = alloc::AllocationCount();
    const double start = ThreadSeconds();
    engine.frame(kFrame);
    const double framed = ThreadSeconds();
    allocations += alloc::AllocationCount() - before;
    world.recordRays(nullptr);
    bullet.stepSimulation(kFrame, 0, kFrame);
    if (crowd) crowd->detourCrowd().update(kFrame, nullptr);
    for (const auto& ray : city.rays) {
      const btVector3 from(ray.from.x, ray.from.y, ray.from.z);
      const btVector3 to(ray.to.x, ray.to.y, ray.to.z);
      if (ray.allHits) {
        btCollisionWorld::AllHitsRayResultCallback callback(from, to);
        bullet.rayTest(from, to, callback);
        benchmark::DoNotOptimize(callback.m_hitFractions.size());
      } else {
        btCollisionWorld::ClosestRayResultCallback callback(from, to);
        bullet.rayTest(from, to, callback);
        benchmark::DoNotOptimize(callback.m_closestHitFraction);
      }
    }
    const double floored = ThreadSeconds();
    const double f = framed - start;
    const double r = floored - framed;
    frameSeconds += f;
    floorSeconds += r;
    state.SetIterationTime(half == Half::Frame ? f : r);
  }
  alloc::CountLibraryAllocations(false);
  state.counters["traffic_cars"] = static_cast<double>(engine.findObjectsOfType<TrafficDriver>().size());
  state.counters["rays_per_frame"] = static_cast<double>(city.rays.size());
  int agents = 0;
  if (crowd)
    for (int i = 0; i < crowd->detourCrowd().getAgentCount(); ++i)
      agents += crowd->detourCrowd().getAgent(i)->active ? 1 : 0;
  state.counters["crowd_agents"] = agents;
  state.counters["ratio"] = floorSeconds > 0.0 ? frameSeconds / floorSeconds : 0.0;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  if (combat) {
    state.counters["pedestrians"] =
        static_cast<double>(engine.findObjectsOfType<AICharacterControl>().size());
    int shooters = 0;
    int inRange = 0;  // standing and firing rather than chasing
    for (const EnemyAI* enemy : engine.findObjectsOfType<EnemyAI>()) {
      shooters += enemy->dead() ? 0 : 1;
      inRange += enemy->distanceToPlayer() < EnemyAI::shootingRange ? 1 : 0;
    }
    state.counters["shooters"] = shooters;
    state.counters["in_range"] = inRange;
    state.counters["game_over"] = GameManager::GameOver ? 1 : 0;
  }
}

void BM_CityFrame(benchmark::State& state) { CityFrame(state, Half::Frame, false); }
void BM_CityFloor(benchmark::State& state) { CityFrame(state, Half::Floor, false); }
// The frame and its floor run at the same sizes with the same statistics, so their rows pair up.
void CitySizes(benchmark::internal::Benchmark* b) {
  b->Arg(12)->Arg(40)->Arg(96)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions);
  b->ComputeStatistics("max", Max);
}
BENCHMARK(BM_CityFrame)->Apply(CitySizes);
BENCHMARK(BM_CityFloor)->Apply(CitySizes);

// The gang mission: 150 pedestrians, 40 traffic cars, 12 gang enemies chasing and shooting the player.
void BM_CombatFrame(benchmark::State& state) { CityFrame(state, Half::Frame, true); }
void BM_CombatFloor(benchmark::State& state) { CityFrame(state, Half::Floor, true); }
void CombatSettings(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions);
  b->ComputeStatistics("max", Max);
}
BENCHMARK(BM_CombatFrame)->Apply(CombatSettings);
BENCHMARK(BM_CombatFloor)->Apply(CombatSettings);

// Heap allocations of whole steady frames (the engine's frame, Bullet's and Detour's allocators
// included): the menu, and Level3 with 40 traffic cars.
void SteadyFrameAllocations(benchmark::State& state, Engine& engine) {
  for (int i = 0; i < 600; ++i) engine.frame(kFrame);
  alloc::CountLibraryAllocations(true);
  // Counted around the frame only: the benchmark's own loop allocates now and then.
  long allocations = 0;
  for (auto _ : state) {
    const long before = alloc::AllocationCount();
    engine.frame(kFrame);
    allocations += alloc::AllocationCount() - before;
  }
  alloc::CountLibraryAllocations(false);
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["allocs_total"] = static_cast<double>(allocations);
}

void BM_MenuFrameAllocations(benchmark::State& state) {
  const auto engine = Boot(kMenu);
  SteadyFrameAllocations(state, *engine);
}
BENCHMARK(BM_MenuFrameAllocations)->Unit(benchmark::kMicrosecond);

void BM_CityFrameAllocations(benchmark::State& state) { SteadyFrameAllocations(state, *CityWith(40).engine); }
BENCHMARK(BM_CityFrameAllocations)->Unit(benchmark::kMicrosecond);

void BM_CombatFrameAllocations(benchmark::State& state) {
  SteadyFrameAllocations(state, *CityWith(kCombatCars, true).engine);
}
BENCHMARK(BM_CombatFrameAllocations)->Unit(benchmark::kMicrosecond);

// One traffic car replaced in Level3 with 40 cars: removed as its despawner removes it, then the spawner
// puts one back. Counted are the spawn call alone and the two frames around it; a pair of frames with no
// replacement, interleaved, is the floor those frames cost anyway.
void BM_TrafficCarReplacementAllocations(benchmark::State& state) {
  Engine& engine = *CityWith(40).engine;
  auto* traffic = engine.findObjectOfType<TrafficManager>();
  if (!traffic) {
    state.SkipWithError("no traffic manager");
    return;
  }
  long spawnAllocations = 0, replacementAllocations = 0, floorAllocations = 0, replaced = 0;
  const auto replace = [&](bool count) {
    const auto drivers = engine.findObjectsOfType<TrafficDriver>();  // listed before counting starts
    if (drivers.empty()) return;
    SceneObject& car = drivers.front()->object().root();
    const int before = traffic->currentVehicles;
    const long start = alloc::AllocationCount();
    engine.destroy(car);
    --traffic->currentVehicles;
    engine.frame(kFrame);
    const long spawnStart = alloc::AllocationCount();
    traffic->SpawnNow();
    const long spawnEnd = alloc::AllocationCount();
    engine.frame(kFrame);
    const long end = alloc::AllocationCount();
    if (count && traffic->currentVehicles == before) {
      spawnAllocations += spawnEnd - spawnStart;
      replacementAllocations += end - start;
      ++replaced;
    }
  };
  const auto floor = [&] {
    const long start = alloc::AllocationCount();
    engine.frame(kFrame);
    engine.frame(kFrame);
    floorAllocations += alloc::AllocationCount() - start;
  };
  alloc::CountLibraryAllocations(true);
  for (int i = 0; i < 50; ++i) replace(false);  // the pool and the lists reach their working size
  for (auto _ : state) {
    replace(true);
    floor();
  }
  alloc::CountLibraryAllocations(false);
  const double cars = static_cast<double>(std::max(replaced, 1L));
  state.counters["cars_replaced"] = static_cast<double>(replaced);
  state.counters["spawn_allocs_per_car"] = static_cast<double>(spawnAllocations) / cars;
  state.counters["frames_allocs_per_car"] = static_cast<double>(replacementAllocations) / cars;
  state.counters["floor_allocs_per_frame_pair"] =
      benchmark::Counter(static_cast<double>(floorAllocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TrafficCarReplacementAllocations)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The switch from the menu into Level3 as the play button makes it: the background load's frames, the
// switch, and the mission's frames until its pedestrian spawner has the mesh and has placed someone.
// The argument is the load's least number of frames: the game's own, or the 12 it used to be, whose
// eight more frames are empty (the scene is built in the frame that switches).
void SwitchIntoMission(benchmark::State& state, bool shippedBake) {
  int frames = 0;
  int builds = 0;
  double longest = 0.0;  // the one frame the player sees stall, in thread CPU seconds
  for (auto _ : state) {
    state.PauseTiming();
    const auto engine = Boot(kMenu, shippedBake);
    engine->frame(kFrame);
    SceneSystem::Of(*engine).backgroundLoadFrames = static_cast<int>(state.range(0));
    state.ResumeTiming();
    SceneSystem::Of(*engine).loadSceneAsync(kLevel3);
    frames = 0;
    while (frames < 600) {
      const double started = ThreadSeconds();
      engine->frame(kFrame);
      longest = std::max(longest, ThreadSeconds() - started);
      ++frames;
      const TrafficManager* traffic = TrafficManager::manager.get();
      if (SceneSystem::Of(*engine).activeIndex() == kLevel3 && traffic && traffic->currentHumans > 0) break;
    }
    state.PauseTiming();
    builds = NavigationSystem::Of(*engine).recastBuilds();
    state.ResumeTiming();
  }
  state.counters["frames"] = frames;
  state.counters["recast_builds"] = builds;
  state.counters["longest_frame_ms"] = longest * 1e3;
}

void BM_SwitchIntoMission(benchmark::State& state) { SwitchIntoMission(state, true); }
void BM_SwitchIntoMissionRecast(benchmark::State& state) { SwitchIntoMission(state, false); }
// The floor of the shipped switch's mesh work: reading and checking the bake file alone.
void BM_CityBakeLoadFile(benchmark::State& state) {
  const std::string file = std::string(CM_BUILT_NAVMESH_DIR) + "/city.navmesh";
  for (auto _ : state) {
    auto mesh = NavMesh::LoadFile(file);
    if (!mesh) state.SkipWithError("no city bake; build the cm_navmesh_bakes target");
    benchmark::DoNotOptimize(mesh);
  }
}
void SwitchSettings(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->Iterations(3);
  b->ComputeStatistics("max", Max);
}
const int kShippedLoadFrames = SceneManager{}.backgroundLoadFrames;
BENCHMARK(BM_SwitchIntoMission)->Arg(kShippedLoadFrames)->Arg(12)->Apply(SwitchSettings);
BENCHMARK(BM_SwitchIntoMissionRecast)->Arg(kShippedLoadFrames)->Apply(SwitchSettings);
BENCHMARK(BM_CityBakeLoadFile)->Apply(SwitchSettings);

}  // namespace
