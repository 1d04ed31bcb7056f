// Frames of the game as it ships: the menu, and a mission in the shared city with 12, 40 or 96 traffic
// cars beside the Bullet work the same frame asks for (its step and its ray casts, called directly).
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "flow/ProfileStore.h"
#include "game/components.h"
#include "platform/core/engine.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/physics_system.h"
#include "platform/profile/profile_database.h"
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
constexpr int kRepetitions = 10;

void* CountingBulletAlloc(std::size_t size) {
  alloc::CountAllocation();
  return std::malloc(size);
}
void BulletFree(void* p) { std::free(p); }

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

// Level3 with its streets filled by the spawner, five seconds on so every car is under way.
struct City {
  std::unique_ptr<Engine> engine;
  int cars = 0;
  std::vector<PhysicsWorld::RaySegment> rays;
  double frameSeconds = 0.0;
  double floorSeconds = 0.0;
};

City& CityWith(int cars) {
  // Left alive at exit: torn down after the engine's own tables, it would tear into freed memory.
  static City* city = nullptr;
  if (city && city->cars == cars) return *city;
  delete city;
  city = new City;
  city->engine = Boot(kLevel3);
  Engine& engine = *city->engine;
  engine.frame(kFrame);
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
  for (int i = 0; i < 250; ++i) engine.frame(kFrame);
  city->cars = cars;
  return *city;
}

// A frame of the game, then the floor: the same world stepped by Bullet and the frame's rays cast by
// Bullet. Both benchmarks run both halves, so they see the same world; each reports its own half.
enum class Half { Frame, Floor };

void CityFrame(benchmark::State& state, Half half) {
  City& city = CityWith(static_cast<int>(state.range(0)));
  Engine& engine = *city.engine;
  PhysicsWorld& world = PhysicsSystem::Of(engine).world();
  btDiscreteDynamicsWorld& bullet = world.bulletWorld();
  city.rays.reserve(4096);
  double frameSeconds = 0.0;
  double floorSeconds = 0.0;
  for (auto _ : state) {
    city.rays.clear();
    world.recordRays(&city.rays);
    const double start = ThreadSeconds();
    engine.frame(kFrame);
    const double framed = ThreadSeconds();
    world.recordRays(nullptr);
    bullet.stepSimulation(kFrame, 0, kFrame);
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
  state.counters["traffic_cars"] = static_cast<double>(engine.findObjectsOfType<TrafficDriver>().size());
  state.counters["rays_per_frame"] = static_cast<double>(city.rays.size());
  state.counters["ratio"] = floorSeconds > 0.0 ? frameSeconds / floorSeconds : 0.0;
}

void BM_CityFrame(benchmark::State& state) { CityFrame(state, Half::Frame); }
void BM_CityFloor(benchmark::State& state) { CityFrame(state, Half::Floor); }
// The frame and its floor run at the same sizes with the same statistics, so their rows pair up.
void CitySizes(benchmark::internal::Benchmark* b) {
  b->Arg(12)->Arg(40)->Arg(96)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions);
  b->ComputeStatistics("max", Max);
}
BENCHMARK(BM_CityFrame)->Apply(CitySizes);
BENCHMARK(BM_CityFloor)->Apply(CitySizes);

// Heap allocations of whole steady frames (the engine's frame, Bullet's and Detour's allocators
// included): the menu, and Level3 with 40 traffic cars.
void SteadyFrameAllocations(benchmark::State& state, Engine& engine) {
  for (int i = 0; i < 600; ++i) engine.frame(kFrame);
  btAlignedAllocSetCustom(CountingBulletAlloc, BulletFree);
  // Counted around the frame only: the benchmark's own loop allocates now and then.
  long allocations = 0;
  for (auto _ : state) {
    const long before = alloc::AllocationCount();
    engine.frame(kFrame);
    allocations += alloc::AllocationCount() - before;
  }
  btAlignedAllocSetCustom(nullptr, nullptr);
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

// The switch from the menu into Level3 as the play button makes it: the background load's frames, the
// switch, and the mission's frames until its pedestrian spawner has the mesh and has placed someone.
void SwitchIntoMission(benchmark::State& state, bool shippedBake) {
  int frames = 0;
  int builds = 0;
  double longest = 0.0;  // the one frame the player sees stall, in thread CPU seconds
  for (auto _ : state) {
    state.PauseTiming();
    const auto engine = Boot(kMenu, shippedBake);
    engine->frame(kFrame);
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
BENCHMARK(BM_SwitchIntoMission)->Apply(SwitchSettings);
BENCHMARK(BM_SwitchIntoMissionRecast)->Apply(SwitchSettings);
BENCHMARK(BM_CityBakeLoadFile)->Apply(SwitchSettings);

}  // namespace
