// The one seeded generator, so a run with the same seed replays exactly, on every compiler and library.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <utility>

namespace cm {

// The standard fixes mt19937_64's output for a seed, but leaves the distributions' arithmetic to each
// library, so the numbers are made from its raw bits here; what follows is plain integer and IEEE float
// arithmetic with one result everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : generator_(seed) {}
  void seed(std::uint64_t seed) { generator_.seed(seed); }

  // 64 raw bits, the generator's next output.
  std::uint64_t bits() { return generator_(); }

  // Uniform in [min, maxExclusive); min when the range is empty. Unbiased: draws that would favour the
  // low values are drawn again (fewer than one in two billion).
  int range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    const std::uint64_t skip = (0 - span) % span;  // 2^64 mod span
    std::uint64_t x = bits();
    while (x < skip) x = bits();
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(x % span));
  }

  // Uniform in [0, 1), on the 2^24 steps a float holds exactly there.
  float value() { return static_cast<float>(bits() >> 40) * 0x1.0p-24f; }

  // Uniform in [min, max]; min when the range is empty.
  float range(float min, float max) {
    if (!(max > min)) return min;
    const float scaled = (max - min) * value();
    return min + scaled;
  }

  // Every order equally likely (Fisher-Yates, from the front).
  template <class T>
  void shuffle(std::span<T> items) {
    const int count = static_cast<int>(items.size());
    for (int i = 0; i + 1 < count; ++i) {
      const int j = range(i, count);
      if (j != i) std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(j)]);
    }
  }

 private:
  std::mt19937_64 generator_;
};

}  // namespace cm
