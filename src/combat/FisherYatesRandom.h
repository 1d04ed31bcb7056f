// A shuffle bag of indices: every index once per pass in random order, for sounds that should not repeat.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/random.h"

namespace cm {

class FisherYatesRandom {
 public:
  explicit FisherYatesRandom(std::uint64_t seed = 1) : random_(seed) {}

  // The next index in 0 .. len - 1; 0 for a len below 2. A pass does not start with the index the last
  // one ended on unless ten shuffles in a row put it first. A new len starts a new pass.
  int Next(int len);

 private:
  void shuffle(int len);

  std::vector<int> randomIndices;
  int randomIndex = 0;
  int prevValue = -1;
  Random random_;
};

}  // namespace cm
