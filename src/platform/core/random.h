// The one seeded generator, so a run with the same seed replays exactly.
#pragma once

#include <cstdint>
#include <random>

namespace cm {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : generator_(seed) {}
  void seed(std::uint64_t seed) { generator_.seed(seed); }
  // Uniform in [min, maxExclusive); min when the range is empty.
  int range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    return std::uniform_int_distribution<int>(min, maxExclusive - 1)(generator_);
  }
  // Uniform in [min, max].
  float range(float min, float max) {
    if (max <= min) return min;
    return std::uniform_real_distribution<float>(min, max)(generator_);
  }
  float value() { return range(0.0f, 1.0f); }

 private:
  std::mt19937_64 generator_;
};

}  // namespace cm
