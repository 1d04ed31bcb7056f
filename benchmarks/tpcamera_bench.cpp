// One step of the third-person camera: state blend, follow, two near rectangles, eight culling rays and
// the pivot turn, with and without a wall between the player and the camera.
#include <benchmark/benchmark.h>

#include "game/components.h"
#include "platform/media/camera.h"
#include "platform/physics/collider.h"
#include "platform/core/engine.h"
#include "platform/setup/engine_components.h"
#include "presentation/TPCamera.h"
#include "support/alloc_counter.h"

namespace cm {
namespace {

// Times CameraMovement called directly, outside the engine's frame loop, on a scene that has
// already run for 300 frames. CameraScene builds the player, the camera and a street of blocks,
// and adds a wall only after those frames when asked. RunSteps reads the finished scene through
// its camera pointer, so the two benchmarks differ in that wall alone.
struct CameraScene {
  explicit CameraScene(bool withWall) {
    RegisterEngineComponents(ComponentRegistry::Global());
    RegisterGameComponents(ComponentRegistry::Global());
    InstallEngineSystems(engine);
    SceneObject& player = engine.createObject("Player");
    SceneObject& main = engine.createObject("MainCamera");
    main.addComponent<Camera>();
    camera = &main.addComponent<TPCamera>();
    camera->target = &player;
    camera->CameraStateList.tpCameraStates[0].defaultDistance = 4.0f;
    // A street of blocks around, so the rays have a broadphase to search.
    for (int i = 0; i < 40; ++i) {
      SceneObject& block = engine.createObject("Block");
      // Even blocks stand at x = -12 and odd ones at x = 12, with z running from -100 to 95, so
      // each side has a block every 10 units.
      block.setPosition({i % 2 == 0 ? -12.0f : 12.0f, 5.0f, -100.0f + 5.0f * static_cast<float>(i)});
      block.addComponent<BoxCollider>().size = {8, 10, 4};
    }
    for (int i = 0; i < 300; ++i) engine.frame(0.02f);
    if (withWall) {
      SceneObject& wall = engine.createObject("Wall");
      // At z = -2 the wall is half the 4.0 default distance from the origin.
      wall.setPosition({0, 1.5f, -2.0f});
      wall.addComponent<BoxCollider>().size = {10, 6, 0.2f};
      for (int i = 0; i < 10; ++i) engine.frame(0.02f);
    }
  }
  Engine engine;
  TPCamera* camera = nullptr;
};

void RunSteps(benchmark::State& state, bool withWall) {
  CameraScene scene(withWall);
  TPCamera& camera = *scene.camera;
  long steps = 0, rays = 0;
  // Read after the scene is built, so setup allocations stay out of allocs_per_step.
  const long before = alloc::AllocationCount();
  for (auto _ : state) {
    camera.CameraMovement();
    // Summed inside the loop because lastStepCost is asked again after each step.
    rays += camera.lastStepCost().rayCasts;
    ++steps;
  }
  const long allocations = alloc::AllocationCount() - before;
  state.counters["allocs_per_step"] = static_cast<double>(allocations) / static_cast<double>(steps);
  state.counters["rays_per_step"] = static_cast<double>(rays) / static_cast<double>(steps);
  state.counters["distance"] = static_cast<double>(camera.distance);
}

void BM_TPCameraStepWall(benchmark::State& state) { RunSteps(state, true); }
void BM_TPCameraStepClear(benchmark::State& state) { RunSteps(state, false); }
BENCHMARK(BM_TPCameraStepWall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TPCameraStepClear)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cm
