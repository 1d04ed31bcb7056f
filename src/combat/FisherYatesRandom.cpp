// The shuffle bag's passes.
#include "combat/FisherYatesRandom.h"

#include <numeric>
#include <span>

namespace cm {
namespace {

constexpr int maxShuffles = 10;  // a pass may start with the last value after this many tries

}  // namespace

void FisherYatesRandom::shuffle(int len) {
  random_.shuffle(std::span<int>(randomIndices.data(), static_cast<std::size_t>(len)));
}

int FisherYatesRandom::Next(int len) {
  if (len < 2) return 0;
  if (randomIndices.size() != static_cast<std::size_t>(len)) {
    randomIndices.resize(static_cast<std::size_t>(len));
    std::iota(randomIndices.begin(), randomIndices.end(), 0);
    // The old pass's position means nothing in a permutation of another length.
    randomIndex = 0;
  }
  if (randomIndex == 0) {
    for (int tries = 0; tries < maxShuffles; ++tries) {
      shuffle(len);
      if (randomIndices.front() != prevValue) break;
    }
  }
  const int value = randomIndices[static_cast<std::size_t>(randomIndex)];
  randomIndex = (randomIndex + 1) % len;
  prevValue = value;
  return value;
}

}  // namespace cm
