// Lookups by type: a component on its object (by its own class and by a base), an engine system, the
// physics system, beside a plain hash map from type to pointer and the cast scan they replaced.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics_system.h"

namespace cm {
namespace {

constexpr int kRepetitions = 10;
double Max(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

// Six components, the one looked up last, as on a car (body, collider, controller, driver ...).
class First : public Component {};
class Second : public Component {};
class Third : public Component {};
class Fourth : public Component {};
class Fifth : public Component {};
class Sought : public Component {};
class SoughtKind : public Sought {};
class OtherSystem : public EngineSystem {};
class ThirdSystem : public EngineSystem {};

struct Scene {
  Engine engine;
  SceneObject* object;
  Scene() : object(&engine.createObject("Car")) {
    object->addComponent<First>();
    object->addComponent<Second>();
    object->addComponent<Third>();
    object->addComponent<Fourth>();
    object->addComponent<Fifth>();
    object->addComponent<SoughtKind>();
    engine.addSystem<OtherSystem>();
    engine.addSystem<ThirdSystem>();
    (void)PhysicsSystem::Of(engine);
  }
};

void BM_LookupComponentOwnClass(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) benchmark::DoNotOptimize(scene.object->getComponent<SoughtKind>());
}

void BM_LookupComponentBaseClass(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) benchmark::DoNotOptimize(scene.object->getComponent<Sought>());
}

// What getComponent did before: a cast of every component until one fits.
void BM_LookupComponentCastScan(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    Sought* found = nullptr;
    for (const auto& c : scene.object->components())
      if ((found = dynamic_cast<Sought*>(c.get()))) break;
    benchmark::DoNotOptimize(found);
  }
}

void BM_LookupSystem(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) benchmark::DoNotOptimize(&PhysicsSystem::Of(scene.engine));
}

// The floor: a plain hash map from type to pointer.
void BM_LookupRawHashMap(benchmark::State& state) {
  Scene scene;
  std::unordered_map<std::type_index, Component*> byType;
  for (const auto& c : scene.object->components()) {
    Component& component = *c;
    byType.emplace(typeid(component), &component);
  }
  const std::type_index wanted = typeid(SoughtKind);
  for (auto _ : state) benchmark::DoNotOptimize(byType.find(wanted)->second);
}

#define CM_LOOKUP_BENCHMARK(name) \
  BENCHMARK(name)->Unit(benchmark::kNanosecond)->Repetitions(kRepetitions)->ComputeStatistics("max", Max)
CM_LOOKUP_BENCHMARK(BM_LookupComponentOwnClass);
CM_LOOKUP_BENCHMARK(BM_LookupComponentBaseClass);
CM_LOOKUP_BENCHMARK(BM_LookupComponentCastScan);
CM_LOOKUP_BENCHMARK(BM_LookupSystem);
CM_LOOKUP_BENCHMARK(BM_LookupRawHashMap);

}  // namespace
}  // namespace cm
