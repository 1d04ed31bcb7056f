// The seeded generator's numbers and the stable hash: one value for one seed or key on every library.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/stable_hash.h"

namespace cm {
namespace {

// Held by g++ with libstdc++, clang (also under the sanitizers) and emscripten's wasm32 libc++ alike. The
// library distributions these replace gave 41 99 72 93 for the first line with one library and 37 12 72 9
// with another.
TEST(RandomTest, OneSeedGivesTheSameNumbersOnEveryLibrary) {
  Random ints(1);
  std::vector<int> hundred;
  for (int i = 0; i < 8; ++i) hundred.push_back(ints.range(0, 100));
  EXPECT_EQ(hundred, (std::vector<int>{28, 62, 30, 46, 84, 9, 28, 65}));

  Random floats(1);
  std::vector<float> signedUnit;
  for (int i = 0; i < 4; ++i) signedUnit.push_back(floats.range(-1.0f, 1.0f));
  EXPECT_EQ(signedUnit,
            (std::vector<float>{-0x1.76e90cp-1f, -0x1.7451b8p-1f, -0x1.8fa5ep-4f, -0x1.ea78ap-1f}));

  Random fractions(42);
  std::vector<float> unit;
  for (int i = 0; i < 4; ++i) unit.push_back(fractions.value());
  EXPECT_EQ(unit, (std::vector<float>{0x1.82a3bep-1f, 0x1.472f1ep-1f, 0x1.81192cp-1f, 0x1.17162p-3f}));

  Random shuffler(7);
  std::array<int, 10> order{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  shuffler.shuffle(std::span<int>(order));
  EXPECT_EQ(order, (std::array<int, 10>{5, 7, 8, 0, 3, 2, 1, 4, 9, 6}));

  Random wide(3);
  std::vector<int> full;
  for (int i = 0; i < 4; ++i)
    full.push_back(wide.range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  EXPECT_EQ(full, (std::vector<int>{-1686223521, 588917939, 839869217, 1124950166}));

  // The generator itself, by the standard's own check: the 10000th output from the default seed.
  Random standard(5489);
  std::uint64_t last = 0;
  for (int i = 0; i < 10000; ++i) last = standard.bits();
  EXPECT_EQ(last, 9981545732273789042ull);
}

TEST(RandomTest, DrawsStayInTheirRangeReachEveryValueAndEmptyRangesGiveTheMinimum) {
  struct IntCase {
    int min, maxExclusive;
  };
  constexpr int lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
  Random random(11);
  for (const IntCase& c : {IntCase{0, 1}, IntCase{-3, 4}, IntCase{lowest, highest},
                           IntCase{highest - 2, highest}, IntCase{lowest, lowest + 2}}) {
    for (int i = 0; i < 2000; ++i) {
      const int got = random.range(c.min, c.maxExclusive);
      ASSERT_TRUE(got >= c.min && got < c.maxExclusive)
          << got << " from [" << c.min << ", " << c.maxExclusive << ")";
    }
  }
  for (const IntCase& c : {IntCase{5, 5}, IntCase{5, 4}, IntCase{highest, lowest}})
    EXPECT_EQ(random.range(c.min, c.maxExclusive), c.min);

  // Seven values, each about a seventh of the draws: none left out, none favoured, the top one reached.
  std::array<int, 7> seen{};
  constexpr int draws = 70000;
  for (int i = 0; i < draws; ++i) ++seen[static_cast<std::size_t>(random.range(-3, 4) + 3)];
  for (int count : seen) EXPECT_NEAR(count, draws / 7, draws / 7 / 20) << "a value drawn unevenly";

  float least = 1.0f, most = 0.0f;
  for (int i = 0; i < 20000; ++i) {
    const float f = random.value();
    least = std::min(least, f);
    most = std::max(most, f);
    ASSERT_TRUE(f >= 0.0f && f < 1.0f) << f;
    const float g = random.range(-2.5f, 7.0f);
    ASSERT_TRUE(g >= -2.5f && g <= 7.0f) << g;
  }
  EXPECT_LT(least, 0.001f);
  EXPECT_GT(most, 0.999f);
  EXPECT_EQ(random.range(2.0f, 2.0f), 2.0f);
  EXPECT_EQ(random.range(3.0f, 1.0f), 3.0f);
  EXPECT_EQ(random.range(0.0f, std::nanf("")), 0.0f);
}

TEST(StableHashTest, GivesThePublishedValuesAndPutsNumbersInAtTheirNamedWidthLowByteFirst) {
  // The published 64-bit FNV-1a check values.
  EXPECT_EQ(StableHash().value(), 0xcbf29ce484222325ull);
  EXPECT_EQ(StableHashOf("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(StableHashOf("foobar"), 0x85944171f73967e8ull);

  EXPECT_EQ(StableHash().u32(0x64636261u).value(), StableHashOf("abcd"));
  EXPECT_EQ(StableHash().u64(0x6867666564636261ull).value(), StableHashOf("abcdefgh"));
  EXPECT_EQ(StableHash().i32(-1).value(), StableHash().u32(0xffffffffu).value());
  EXPECT_NE(StableHash().u64(1).value(), StableHash().u32(1).value());
  EXPECT_EQ(StableHash().f32(1.0f).value(), StableHash().u32(0x3f800000u).value());
  EXPECT_NE(StableHash().f32(0.0f).value(), StableHash().f32(-0.0f).value());
}

}  // namespace
}  // namespace cm
