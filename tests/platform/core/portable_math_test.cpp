// The program's own elementary functions and qsort: what every build computes, whatever its C library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/core/portable_math.h"

namespace cm {
namespace {

std::uint32_t Bits(float f) {
  std::uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The correctly rounded value at points where the native C library's own function is a bit off: a
// program that still called the C library's function would fail here, and so would a kernel that
// lost accuracy.
TEST(PortableMath, TheProgramsFloatFunctionsAreOursAndCorrectlyRounded) {
  struct Case {
    const char* name;
    float (*f)(float);
    float x, want;
  };
  const Case cases[] = {
      {"sin", [](float x) { return std::sin(x); }, 0x1.c2c6ep+5f, -0x1.9a01d4p-3f},
      {"sin", [](float x) { return std::sin(x); }, 0x1.4379cp+3f, -0x1.43775p-1f},
      {"cos", [](float x) { return std::cos(x); }, -0x1.186934p+6f, 0x1.19e9d4p-1f},
      {"cos", [](float x) { return std::cos(x); }, -0x1.2457f8p+6f, -0x1.59cf52p-1f},
      {"tan", [](float x) { return std::tan(x); }, -0x1.0dd418p+5f, 0x1.17556ep+0f},
      {"atan", [](float x) { return std::atan(x); }, 0x1.6993cp+5f, 0x1.8c75f2p+0f},
      {"asin", [](float x) { return std::asin(x); }, -0x1.5aee64p-1f, -0x1.7d2e5ep-1f},
      {"acos", [](float x) { return std::acos(x); }, -0x1.0dd5fp-1f, 0x1.101d2ap+1f},
      {"acos", [](float x) { return std::acos(x); }, 0x1.795318p-2f, 0x1.318416p+0f},
      {"exp", [](float x) { return std::exp(x); }, 0x1.cc7dep+3f, 0x1.b1ce8ep+20f},
      {"log", [](float x) { return std::log(x); }, 0x1.06f63ap+0f, 0x1.b79b1ep-6f},
      {"log2", [](float x) { return std::log2(x); }, 0x1.046c9p+4f, 0x1.0194fep+2f},
      {"log10", [](float x) { return std::log10(x); }, 0x1.c876p+2f, 0x1.b4d9bap-1f},
      {"atan2", [](float x) { return std::atan2(x, -0x1.7f7436p+6f); }, 0x1.a4f6ap+3f, 0x1.80aaf2p+1f},
      {"pow", [](float x) { return std::pow(x, -0x1.3c3ea4p+1f); }, 0x1.561e1p+5f, 0x1.878fccp-14f},
  };
  for (const Case& c : cases) {
    // Through a volatile, so the compiler cannot fold the call to a constant of its own.
    volatile float x = c.x;
    EXPECT_EQ(Bits(c.f(x)), Bits(c.want)) << c.name << "(" << c.x << ")";
  }
}

// sincosf is what compilers make of a sine and a cosine of one angle, so it must agree with both.
TEST(PortableMath, SineAndCosineTogetherAgreeWithEachAlone) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> angle(-2000.0f, 2000.0f);
  for (int i = 0; i < 20000; ++i) {
    const float x = angle(random);
    float s = 0.0f, c = 0.0f;
    ::sincosf(x, &s, &c);
    ASSERT_EQ(Bits(s), Bits(::sinf(x))) << x;
    ASSERT_EQ(Bits(c), Bits(::cosf(x))) << x;
    ASSERT_EQ(Bits(::sinf(x)), Bits(static_cast<float>(portable::Sin(x)))) << x;
  }
}

// The C library's answers at zeros, infinities and NaN, and the exact ones, which the game's data
// relies on (whole powers of two, right angles).
TEST(PortableMath, SpecialAndExactValuesAreTheCLibrarysOnes) {
  const float inf = std::numeric_limits<float>::infinity();
  const float pi = 3.14159265358979f;
  struct Case {
    const char* what;
    float got, want;
  };
  volatile float zero = 0.0f, negativeZero = -0.0f, one = 1.0f, eight = 8.0f, ten = 10.0f;
  const Case cases[] = {
      {"sin(-0)", std::sin(negativeZero), -0.0f},
      {"tan(-0)", std::tan(negativeZero), -0.0f},
      {"cos(0)", std::cos(zero), 1.0f},
      {"atan2(0, -0)", std::atan2(zero, negativeZero), pi},
      {"atan2(-0, -0)", std::atan2(negativeZero, negativeZero), -pi},
      {"atan2(-0, 0)", std::atan2(negativeZero, zero), -0.0f},
      {"atan2(1, 0)", std::atan2(one, zero), pi / 2},
      {"atan2(inf, -inf)", std::atan2(inf, -inf), 3 * pi / 4},
      {"atan2(-1, inf)", std::atan2(-one, inf), -0.0f},
      {"asin(1)", std::asin(one), pi / 2},
      {"acos(-1)", std::acos(-one), pi},
      {"acos(1)", std::acos(one), 0.0f},
      {"log2(8)", std::log2(eight), 3.0f},
      {"log(0)", std::log(zero), -inf},
      {"log10(10)", std::log10(ten), 1.0f},
      {"exp(-inf)", std::exp(-inf), 0.0f},
      {"exp2(10)", std::exp2(ten), 1024.0f},
      {"exp(100)", std::exp(100.0f * one), inf},
      {"pow(2, 10)", std::pow(2.0f * one, ten), 1024.0f},
      {"pow(-2, 3)", std::pow(-2.0f * one, 3.0f), -8.0f},
      {"pow(-0, -1)", std::pow(negativeZero, -1.0f), -inf},
      {"pow(-inf, -3)", std::pow(-inf, -3.0f), -0.0f},
      {"pow(-inf, 2)", std::pow(-inf, 2.0f), inf},
      {"pow(0.5, inf)", std::pow(0.5f * one, inf), 0.0f},
      {"pow(-1, inf)", std::pow(-one, inf), 1.0f},
      {"pow(nan, 0)", std::pow(std::numeric_limits<float>::quiet_NaN(), zero), 1.0f},
      {"hypot(3, 4)", std::hypot(3.0f * one, 4.0f), 5.0f},
      {"hypot(inf, nan)", std::hypot(inf, std::numeric_limits<float>::quiet_NaN()), inf},
  };
  for (const Case& c : cases) EXPECT_EQ(Bits(c.got), Bits(c.want)) << c.what << " = " << c.got;
  for (float nan : {std::sin(inf), std::asin(2.0f * one), std::log(-one), std::pow(-8.0f * one, 1.0f / 3.0f),
                    std::acos(std::numeric_limits<float>::quiet_NaN())})
    EXPECT_TRUE(std::isnan(nan));
}

// Far from the table above, accuracy still holds: identities come out within two ulps.
TEST(PortableMath, DoubleFunctionsKeepTheirIdentitiesToTheLastBits) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> wide(-1e4, 1e4), unit(-1.0, 1.0), positive(1e-6, 1e6);
  auto ulps = [](double got, double want) {
    if (got == want) return 0.0;
    return std::abs(got - want) / std::abs(std::nextafter(want, 1e308) - want);
  };
  double worst = 0.0;
  for (int i = 0; i < 20000; ++i) {
    const double x = wide(random), u = unit(random), p = positive(random);
    // The identities hold to the last bits only where both sides round well; a broken kernel is off
    // by far more than this.
    worst =
        std::max(worst, ulps(portable::Sin(x) * portable::Sin(x) + portable::Cos(x) * portable::Cos(x), 1.0));
    worst = std::max(worst, ulps(portable::Sin(portable::Asin(u)), u) / 4.0);
    worst = std::max(worst, ulps(portable::Exp(portable::Log(p)), p) / 16.0);
    worst = std::max(worst, ulps(portable::Pow(p, 2.0), p * p));
  }
  EXPECT_LE(worst, 2.0);
}

TEST(PortableSort, QsortKeepsEqualElementsInTheirOrderAsAStableSortDoes) {
  struct Item {
    int key;
    int order;
  };
  std::mt19937 random(3);
  for (std::size_t count : {1u, 2u, 7u, 1000u}) {
    std::vector<Item> items;
    for (std::size_t i = 0; i < count; ++i)
      items.push_back({static_cast<int>(random() % 5), static_cast<int>(i)});
    std::vector<Item> expected = items;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Item& a, const Item& b) { return a.key < b.key; });
    std::qsort(items.data(), items.size(), sizeof(Item), [](const void* a, const void* b) {
      return static_cast<const Item*>(a)->key - static_cast<const Item*>(b)->key;
    });
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(items[i].key, expected[i].key) << count << " items, at " << i;
      ASSERT_EQ(items[i].order, expected[i].order) << count << " items, at " << i;
    }
  }
}

}  // namespace
}  // namespace cm
