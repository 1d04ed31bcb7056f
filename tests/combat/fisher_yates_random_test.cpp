// The shuffle bag: whole passes of every index, no repeat across a pass boundary, real shuffling,
// short lengths and a length that changes mid-pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <vector>

#include "combat/FisherYatesRandom.h"

namespace cm {
namespace {

std::vector<int> Pass(FisherYatesRandom& bag, int len) {
  std::vector<int> out;
  for (int i = 0; i < len; ++i) out.push_back(bag.Next(len));
  return out;
}

bool IsPermutation(std::vector<int> values) {
  std::vector<int> identity(values.size());
  std::iota(identity.begin(), identity.end(), 0);
  std::sort(values.begin(), values.end());
  return values == identity;
}

TEST(FisherYatesRandomTest, LengthsBelowTwoGiveZeroAndLeaveThePassAlone) {
  FisherYatesRandom bag(7);
  std::vector<int> pass{bag.Next(4)};
  for (const int len : {1, 0, -3}) EXPECT_EQ(bag.Next(len), 0);
  for (int i = 0; i < 3; ++i) pass.push_back(bag.Next(4));
  EXPECT_TRUE(IsPermutation(pass));
}

TEST(FisherYatesRandomTest, EveryPassHandsOutEachIndexOnceAndNeverRepeatsAcrossTheBoundary) {
  for (const int len : {3, 4, 7}) {
    SCOPED_TRACE(len);
    FisherYatesRandom bag(static_cast<std::uint64_t>(len));
    int last = -1;
    std::set<std::vector<int>> orders;
    for (int p = 0; p < 300; ++p) {
      const std::vector<int> pass = Pass(bag, len);
      ASSERT_TRUE(IsPermutation(pass));
      EXPECT_NE(pass.front(), last) << "pass " << p;
      last = pass.back();
      orders.insert(pass);
    }
    // Shuffled, not handed out in one order: with 3 indices, at least most of the 6 orders turn up.
    EXPECT_GE(orders.size(), 5u);
  }
}

TEST(FisherYatesRandomTest, TwoIndicesAlternateAlmostAlways) {
  // Half the shuffles of two would start with the value just handed out; reshuffling up to ten times
  // leaves about one boundary in a thousand repeating.
  FisherYatesRandom bag(3);
  int last = -1;
  int repeats = 0;
  for (int p = 0; p < 500; ++p) {
    const std::vector<int> pass = Pass(bag, 2);
    ASSERT_TRUE(IsPermutation(pass));
    if (pass.front() == last) ++repeats;
    last = pass.back();
  }
  EXPECT_LE(repeats, 3);
}

TEST(FisherYatesRandomTest, EveryPositionHoldsEveryIndexAboutEquallyOften) {
  // A shuffle that draws from j + 1 on (never leaving an element in place) or from 0 on (biased) shows here.
  constexpr int len = 4;
  constexpr int passes = 4000;
  FisherYatesRandom bag(11);
  std::map<std::pair<int, int>, int> seen;
  for (int p = 0; p < passes; ++p) {
    const std::vector<int> pass = Pass(bag, len);
    for (int position = 1; position < len; ++position)
      ++seen[{position, pass[static_cast<std::size_t>(position)]}];
  }
  for (int position = 1; position < len; ++position)
    for (int value = 0; value < len; ++value) {
      const int n = seen[{position, value}];
      EXPECT_GT(n, passes / len * 85 / 100) << position << " " << value;
      EXPECT_LT(n, passes / len * 115 / 100) << position << " " << value;
    }
}

TEST(FisherYatesRandomTest, ANewLengthMidPassStartsAFreshPassInRange) {
  FisherYatesRandom bag(5);
  bag.Next(6);
  bag.Next(6);
  bag.Next(6);
  EXPECT_TRUE(IsPermutation(Pass(bag, 3)));
  EXPECT_TRUE(IsPermutation(Pass(bag, 3)));
  const std::vector<int> longer = Pass(bag, 9);
  EXPECT_TRUE(IsPermutation(longer));
}

}  // namespace
}  // namespace cm
