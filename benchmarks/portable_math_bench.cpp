// The program's own elementary functions (the ones every build calls, platform/core/portable_math.cpp)
// beside the C library's, found past ours with dlsym, on the same angles and bases.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <vector>

namespace cm {
namespace {

constexpr int kRepetitions = 10;
double Max(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

using Unary = float (*)(float);
using Binary = float (*)(float, float);

// Ours is the name the program resolves to; the C library's is the next one along.
template <class F>
F Ours(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}
template <class F>
F Library(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Angles a physics step meets: small ones mostly, a turn or two at most.
std::vector<float> Inputs() {
  std::vector<float> v;
  for (int i = 0; i < 1024; ++i) v.push_back(-7.0f + 14.0f * static_cast<float>(i) / 1024.0f);
  return v;
}

void RunUnary(benchmark::State& state, Unary f, float scale = 1.0f) {
  std::vector<float> inputs = Inputs();
  for (float& x : inputs) x *= scale;
  for (auto _ : state)
    for (float x : inputs) benchmark::DoNotOptimize(f(x));
  state.SetItemsProcessed(state.iterations() * static_cast<long>(inputs.size()));
}

void RunBinary(benchmark::State& state, Binary f, bool positiveFirst) {
  const std::vector<float> inputs = Inputs();
  for (auto _ : state)
    for (float x : inputs) benchmark::DoNotOptimize(f(positiveFirst ? x + 7.5f : x, 0.37f));
  state.SetItemsProcessed(state.iterations() * static_cast<long>(inputs.size()));
}

void BM_MathSinfOurs(benchmark::State& s) { RunUnary(s, Ours<Unary>("sinf")); }
void BM_MathSinfCLibrary(benchmark::State& s) { RunUnary(s, Library<Unary>("sinf")); }
void BM_MathAcosfOurs(benchmark::State& s) { RunUnary(s, Ours<Unary>("acosf"), 1.0f / 8.0f); }
void BM_MathAcosfCLibrary(benchmark::State& s) { RunUnary(s, Library<Unary>("acosf"), 1.0f / 8.0f); }
void BM_MathAtan2fOurs(benchmark::State& s) { RunBinary(s, Ours<Binary>("atan2f"), false); }
void BM_MathAtan2fCLibrary(benchmark::State& s) { RunBinary(s, Library<Binary>("atan2f"), false); }
void BM_MathPowfOurs(benchmark::State& s) { RunBinary(s, Ours<Binary>("powf"), true); }
void BM_MathPowfCLibrary(benchmark::State& s) { RunBinary(s, Library<Binary>("powf"), true); }

#define CM_MATH_BENCHMARK(name) \
  BENCHMARK(name)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ComputeStatistics("max", Max)
CM_MATH_BENCHMARK(BM_MathSinfOurs);
CM_MATH_BENCHMARK(BM_MathSinfCLibrary);
CM_MATH_BENCHMARK(BM_MathAcosfOurs);
CM_MATH_BENCHMARK(BM_MathAcosfCLibrary);
CM_MATH_BENCHMARK(BM_MathAtan2fOurs);
CM_MATH_BENCHMARK(BM_MathAtan2fCLibrary);
CM_MATH_BENCHMARK(BM_MathPowfOurs);
CM_MATH_BENCHMARK(BM_MathPowfCLibrary);

}  // namespace
}  // namespace cm
