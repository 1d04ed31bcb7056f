// Drawing a city mission frame offscreen at 1280 x 720: the renderer's frame beside the driver's floor
// (clearing and finishing the same target) and the game's logic frame, interleaved in one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "flow/ProfileStore.h"
#include "game/components.h"
#include "platform/core/engine.h"
#include "platform/navigation/navigation_system.h"
#include "platform/profile/profile_database.h"
#include "platform/render/gl.h"
#include "platform/render/gl_objects.h"
#include "platform/render/offscreen_context.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_system.h"
#include "platform/setup/engine_components.h"

namespace {

using namespace cm;

constexpr glm::ivec2 kScreen{1280, 720};
constexpr float kFrame = 0.02f;
constexpr int kLevel3 = 3;

struct Drawing {
  std::unique_ptr<OffscreenContext> context;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<RenderTarget> target;
  std::string why;
};

// Level3 in the shared city, five seconds on, drawn through its player camera.
Drawing& City() {
  // Left alive at exit, like the city benchmark's world: the game's tables are process-wide.
  static Drawing* drawing = [] {
    auto* d = new Drawing;
    d->context = OffscreenContext::Create(&d->why);
    if (!d->context) return d;
    RegisterEngineComponents(ComponentRegistry::Global());
    RegisterGameComponents(ComponentRegistry::Global());
    ProfileStore::Use(ProfileDatabase::InMemory());
    d->engine = std::make_unique<Engine>();
    InstallEngineSystems(*d->engine);
    NavigationSystem::Of(*d->engine).setShippedBakeDirectory(CM_BUILT_NAVMESH_DIR);
    SceneSystem::Of(*d->engine).loadBuildList(std::string(CM_SOURCE_SCENES_DIR) + "/build.json");
    SceneSystem::Of(*d->engine).switchScene(kLevel3);
    d->engine->screenSize = kScreen;
    for (int i = 0; i < 250; ++i) d->engine->frame(kFrame);
    d->renderer = std::make_unique<Renderer>();
    d->target = std::make_unique<RenderTarget>(kScreen);
    return d;
  }();
  return *drawing;
}

void BM_RenderCityFrame(benchmark::State& state) {
  Drawing& d = City();
  if (!d.context) return state.SkipWithError(("no offscreen context: " + d.why).c_str());
  d.target->bind();
  FrameStats stats;
  for (auto _ : state) {
    stats = d.renderer->render(*d.engine, kScreen);
    glFinish();  // the software driver draws on its own threads; the frame is done when they are
  }
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["triangles"] = static_cast<double>(stats.triangles);
  state.counters["objects_drawn"] = stats.objectsDrawn;
  state.counters["objects_culled"] = stats.objectsCulled;
}
BENCHMARK(BM_RenderCityFrame)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(10);

// The floor: what the driver takes for the same target with nothing drawn on it.
void BM_RenderCityFloor(benchmark::State& state) {
  Drawing& d = City();
  if (!d.context) return state.SkipWithError(("no offscreen context: " + d.why).c_str());
  d.target->bind();
  for (auto _ : state) {
    glClearColor(0.5f, 0.6f, 0.7f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
  }
}
BENCHMARK(BM_RenderCityFloor)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(10);

// The logic frame the drawing follows, in the same world.
void BM_RenderCityLogicFrame(benchmark::State& state) {
  Drawing& d = City();
  if (!d.context) return state.SkipWithError(("no offscreen context: " + d.why).c_str());
  for (auto _ : state) d.engine->frame(kFrame);
}
BENCHMARK(BM_RenderCityLogicFrame)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(10);

// The same logic frame timed alone, after what comes between two frames: the window's drawing (the
// frame drawn and finished), or the same wall time of nothing (a sleep). Back to back, above, is the
// floor: the work is the same, only what the machine did in between differs.
void BM_RenderCityLogicFrameAfterDrawing(benchmark::State& state) {
  Drawing& d = City();
  if (!d.context) return state.SkipWithError(("no offscreen context: " + d.why).c_str());
  d.target->bind();
  for (auto _ : state) {
    state.PauseTiming();
    d.renderer->render(*d.engine, kScreen);
    glFinish();
    state.ResumeTiming();
    d.engine->frame(kFrame);
  }
}
BENCHMARK(BM_RenderCityLogicFrameAfterDrawing)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(200)
    ->Repetitions(10);

void BM_RenderCityLogicFrameAfterIdle(benchmark::State& state) {
  Drawing& d = City();
  if (!d.context) return state.SkipWithError(("no offscreen context: " + d.why).c_str());
  const auto gap = std::chrono::microseconds(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(gap);
    state.ResumeTiming();
    d.engine->frame(kFrame);
  }
}
// 10 ms: about what a window frame spent drawing on this machine.
BENCHMARK(BM_RenderCityLogicFrameAfterIdle)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(200)
    ->Repetitions(10);

}  // namespace
