// Elementary functions from plain double arithmetic: reduce the argument exactly enough, then sum a
// series far past double precision. No fused operation, no long double: the same bits on
// every platform. The float functions compute in double and round once.
#include "platform/core/portable_math.h"

#include <cstdint>
#include <limits>
#include <utility>

// No <cmath> here: it declares the very names this file defines, with other exception specifications
// on each platform. The exact operations come as the compilers' builtins.
#define CM_FABS __builtin_fabs
#define CM_SQRT __builtin_sqrt
#define CM_COPYSIGN __builtin_copysign
#define CM_SIGNBIT __builtin_signbit
#define CM_TRUNC __builtin_trunc
#define CM_FMOD __builtin_fmod
#define CM_FREXP __builtin_frexp
#define CM_LDEXP __builtin_ldexp

namespace cm::portable {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double pi = 3.141592653589793116;
constexpr double halfPi = 1.570796326794896558;
constexpr double quarterPi = 0.785398163397448279;
// pi/2 in three parts, the first two with trailing zero bits, so k times each is exact for |k| < 2^20.
constexpr double halfPi1 = 1.57079632673412561417e+00;
constexpr double halfPi2 = 6.07710050630396597660e-11;
constexpr double halfPi3 = 2.02226624879595063154e-21;
constexpr double twoOverPi = 6.36619772367581382433e-01;
// ln 2 in two parts, the first exact times any exponent a double has.
constexpr double ln2Hi = 6.93147180369123816490e-01;
constexpr double ln2Lo = 1.90821492927058770002e-10;
constexpr double ln2 = 6.93147180559945286227e-01;
constexpr double ln10 = 2.30258509299404590109e+00;
constexpr double sqrt3 = 1.73205080756887719318e+00;
constexpr double sixthPi = 5.23598775598298815658e-01;

// 1/n, rounded once at compile time: the series multiply by these instead of dividing in their loops.
constexpr auto reciprocals = [] {
  struct Table {
    double values[40];
    constexpr double operator[](int n) const { return values[n]; }
  } table{};
  for (int n = 1; n < 40; ++n) table.values[n] = 1.0 / n;
  return table;
}();

bool IsNan(double x) { return x != x; }
bool IsInf(double x) { return x == infinity || x == -infinity; }

// The integer nearest x, for |x| < 2^51: adding and taking away 1.5 * 2^52 rounds to even exactly.
double Nearest(double x) {
  constexpr double shift = 6755399441055744.0;
  if (CM_FABS(x) >= 2251799813685248.0) return x;  // 2^51 and past: whole already
  volatile double shifted = x + shift;             // volatile: no compiler may fold the pair away
  return shifted - shift;
}

// sin and cos of |r| <= pi/4, by their Taylor series to the 21st and 22nd power.
double SinKernel(double r) {
  const double z = r * r;
  double s = -1.0 / 51090942171709440000.0;  // -1/21!
  s = s * z + 1.0 / 121645100408832000.0;
  s = s * z - 1.0 / 355687428096000.0;
  s = s * z + 1.0 / 1307674368000.0;
  s = s * z - 1.0 / 6227020800.0;
  s = s * z + 1.0 / 39916800.0;
  s = s * z - 1.0 / 362880.0;
  s = s * z + 1.0 / 5040.0;
  s = s * z - 1.0 / 120.0;
  s = s * z + 1.0 / 6.0;
  return r - r * z * s;
}

double CosKernel(double r) {
  const double z = r * r;
  double c = 1.0 / 1124000727777607680000.0;  // 1/22!
  c = c * z - 1.0 / 2432902008176640000.0;
  c = c * z + 1.0 / 6402373705728000.0;
  c = c * z - 1.0 / 20922789888000.0;
  c = c * z + 1.0 / 87178291200.0;
  c = c * z - 1.0 / 479001600.0;
  c = c * z + 1.0 / 3628800.0;
  c = c * z - 1.0 / 40320.0;
  c = c * z + 1.0 / 720.0;
  c = c * z - 1.0 / 24.0;
  c = c * z + 0.5;
  return 1.0 - z * c;
}

// x = k pi/2 + r with |r| <= pi/4 (a little more for huge x, where the game never is); returns k mod 4.
int Reduce(double x, double& r) {
  if (CM_FABS(x) <= quarterPi) {
    r = x;
    return 0;
  }
  const double k = Nearest(x * twoOverPi);
  r = ((x - k * halfPi1) - k * halfPi2) - k * halfPi3;
  return static_cast<int>(static_cast<std::int64_t>(CM_FMOD(k, 4.0)) & 3);
}

// atan of 0 <= t <= 1: past tan(pi/12) the argument is turned by pi/6, then a series in t^2 <= 0.072.
double AtanKernel(double t) {
  double offset = 0.0;
  if (t > 0.26794919243112270) {
    t = (t * sqrt3 - 1.0) / (sqrt3 + t);
    offset = sixthPi;
  }
  const double z = t * t;
  double sum = 0.0;
  for (int n = 39; n >= 3; n -= 2) sum = sum * z + ((n / 2) % 2 == 0 ? 1.0 : -1.0) * reciprocals[n];
  return offset + (t + t * z * sum);
}

// The natural logarithm of a finite x > 0: x = 2^e m with sqrt(1/2) <= m < sqrt(2), and
// log m = 2 atanh((m - 1) / (m + 1)) summed to far past double precision.
double LogPositive(double x) {
  int e = 0;
  double m = CM_FREXP(x, &e);  // exact: [0.5, 1)
  if (m < 0.70710678118654752440) {
    m *= 2.0;
    --e;
  }
  const double s = (m - 1.0) / (m + 1.0);
  const double z = s * s;
  double sum = 0.0;
  for (int n = 31; n >= 3; n -= 2) sum = sum * z + reciprocals[n];
  const double logM = 2.0 * (s + s * z * sum);
  return (e * ln2Hi + logM) + e * ln2Lo;
}

// e^x for finite x: x = k ln 2 + r with |r| <= ln2/2, e^r by its series, scaled by 2^k exactly.
double ExpFinite(double x) {
  if (x > 709.8) return infinity;
  if (x < -745.2) return 0.0;
  const double k = Nearest(x / ln2);
  const double r = (x - k * ln2Hi) - k * ln2Lo;
  double sum = 1.0;  // e^r = 1 + r(1 + r/2(1 + r/3(...))), cut after r^17/17!
  for (int n = 17; n >= 1; --n) sum = sum * r * reciprocals[n] + 1.0;
  // Two steps, so a result just above the smallest normal double is not lost to 2^k underflowing first.
  const int exponent = static_cast<int>(k);
  return CM_LDEXP(CM_LDEXP(sum, exponent / 2), exponent - exponent / 2);
}

bool IsOddInteger(double y) {
  if (CM_FABS(y) >= 9007199254740992.0) return false;  // 2^53 and past: all even
  return CM_FMOD(y, 2.0) != 0.0 && CM_TRUNC(y) == y;
}

}  // namespace

void SinCos(double x, double* sine, double* cosine) {
  if (IsNan(x) || IsInf(x)) {
    *sine = *cosine = nan;
    return;
  }
  double r = 0.0;
  const int quadrant = Reduce(x, r);
  const double s = SinKernel(r);
  const double c = CosKernel(r);
  switch (quadrant) {
    case 0:
      *sine = s;
      *cosine = c;
      break;
    case 1:
      *sine = c;
      *cosine = -s;
      break;
    case 2:
      *sine = -s;
      *cosine = -c;
      break;
    default:
      *sine = -c;
      *cosine = s;
      break;
  }
}

double Sin(double x) {
  if (x == 0.0) return x;  // keeps the sign of zero
  double s = 0.0, c = 0.0;
  SinCos(x, &s, &c);
  return s;
}

double Cos(double x) {
  double s = 0.0, c = 0.0;
  SinCos(x, &s, &c);
  return c;
}

double Tan(double x) {
  if (x == 0.0) return x;
  double s = 0.0, c = 0.0;
  SinCos(x, &s, &c);
  return s / c;
}

double Atan(double x) {
  if (IsNan(x)) return x;
  if (x == 0.0) return x;
  const double t = CM_FABS(x);
  const double a = t > 1.0 ? (IsInf(t) ? halfPi : halfPi - AtanKernel(1.0 / t)) : AtanKernel(t);
  return x < 0.0 ? -a : a;
}

double Atan2(double y, double x) {
  if (IsNan(x) || IsNan(y)) return nan;
  const bool negativeX = CM_SIGNBIT(x);
  if (y == 0.0) return negativeX ? CM_COPYSIGN(pi, y) : y;
  if (x == 0.0) return CM_COPYSIGN(halfPi, y);
  if (IsInf(y)) return CM_COPYSIGN(IsInf(x) ? (negativeX ? 3.0 * quarterPi : quarterPi) : halfPi, y);
  if (IsInf(x)) return negativeX ? CM_COPYSIGN(pi, y) : CM_COPYSIGN(0.0, y);
  const double ay = CM_FABS(y), ax = CM_FABS(x);
  // The smaller over the larger, so the kernel's argument stays in [0, 1].
  double a = ay <= ax ? AtanKernel(ay / ax) : halfPi - AtanKernel(ax / ay);
  if (negativeX) a = pi - a;
  return CM_COPYSIGN(a, y);
}

double Asin(double x) {
  if (IsNan(x) || CM_FABS(x) > 1.0) return nan;
  if (x == 0.0) return x;
  return Atan2(x, CM_SQRT((1.0 - x) * (1.0 + x)));
}

double Acos(double x) {
  if (IsNan(x) || CM_FABS(x) > 1.0) return nan;
  return Atan2(CM_SQRT((1.0 - x) * (1.0 + x)), x);
}

double Exp(double x) {
  if (IsNan(x)) return x;
  if (x == infinity) return x;
  if (x == -infinity) return 0.0;
  return ExpFinite(x);
}

double Exp2(double x) {
  if (IsNan(x)) return x;
  if (x == infinity) return x;
  if (x == -infinity) return 0.0;
  if (x > 1024.0) return infinity;
  if (x < -1080.0) return 0.0;
  // Whole powers of two come out exact.
  const double k = Nearest(x);
  const double r = (x - k) * ln2;
  double sum = 1.0;
  for (int n = 17; n >= 1; --n) sum = sum * r * reciprocals[n] + 1.0;
  const int exponent = static_cast<int>(k);
  return CM_LDEXP(CM_LDEXP(sum, exponent / 2), exponent - exponent / 2);
}

double Log(double x) {
  if (IsNan(x) || x < 0.0) return nan;
  if (x == 0.0) return -infinity;
  if (x == infinity) return x;
  return LogPositive(x);
}

double Log2(double x) {
  if (IsNan(x) || x < 0.0) return nan;
  if (x == 0.0) return -infinity;
  if (x == infinity) return x;
  int e = 0;
  double m = CM_FREXP(x, &e);
  if (m < 0.70710678118654752440) {
    m *= 2.0;
    --e;
  }
  // Whole powers of two have m = 1, so their logarithm is exactly e.
  return e + LogPositive(m) / ln2;
}

double Log10(double x) {
  if (IsNan(x) || x < 0.0) return nan;
  if (x == 0.0) return -infinity;
  if (x == infinity) return x;
  return LogPositive(x) / ln10;
}

// The C library's special cases, then 2^(y log2 |x|) with the sign an odd power of a negative x has.
double Pow(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (IsNan(x) || IsNan(y)) return nan;
  const bool oddY = IsOddInteger(y);
  if (x == 0.0) {
    if (y < 0.0) return oddY ? CM_COPYSIGN(infinity, x) : infinity;
    return oddY ? x : 0.0;
  }
  if (IsInf(y)) {
    const double ax = CM_FABS(x);
    if (ax == 1.0) return 1.0;
    return (ax > 1.0) == (y > 0.0) ? infinity : 0.0;
  }
  if (IsInf(x)) {
    const double magnitude = y > 0.0 ? infinity : 0.0;
    return x < 0.0 && oddY ? -magnitude : magnitude;
  }
  if (x < 0.0 && CM_TRUNC(y) != y) return nan;
  // Small whole powers multiply out, as exact as the product allows.
  if (CM_TRUNC(y) == y && CM_FABS(y) <= 4.0) {
    double result = 1.0;
    const double base = y > 0.0 ? x : 1.0 / x;
    for (int i = 0; i < static_cast<int>(CM_FABS(y)); ++i) result *= base;
    return result;
  }
  const double magnitude = Exp2(y * Log2(CM_FABS(x)));
  return x < 0.0 && oddY ? -magnitude : magnitude;
}

double Hypot(double x, double y) {
  if (IsInf(x) || IsInf(y)) return infinity;
  if (IsNan(x) || IsNan(y)) return nan;
  double ax = CM_FABS(x), ay = CM_FABS(y);
  if (ax < ay) std::swap(ax, ay);
  if (ax == 0.0) return 0.0;
  const double ratio = ay / ax;
  return ax * CM_SQRT(1.0 + ratio * ratio);
}

}  // namespace cm::portable

// The C library's names, so every caller in the program takes these: float ones round the double once.
extern "C" {
using namespace cm::portable;
float sinf(float x) { return static_cast<float>(Sin(x)); }
float cosf(float x) { return static_cast<float>(Cos(x)); }
void sincosf(float x, float* s, float* c) {
  double ds = 0.0, dc = 0.0;
  SinCos(x, &ds, &dc);
  *s = x == 0.0f ? x : static_cast<float>(ds);
  *c = static_cast<float>(dc);
}
float tanf(float x) { return static_cast<float>(Tan(x)); }
float atanf(float x) { return static_cast<float>(Atan(x)); }
float atan2f(float y, float x) { return static_cast<float>(Atan2(y, x)); }
float asinf(float x) { return static_cast<float>(Asin(x)); }
float acosf(float x) { return static_cast<float>(Acos(x)); }
float expf(float x) { return static_cast<float>(Exp(x)); }
float exp2f(float x) { return static_cast<float>(Exp2(x)); }
float logf(float x) { return static_cast<float>(Log(x)); }
float log2f(float x) { return static_cast<float>(Log2(x)); }
float log10f(float x) { return static_cast<float>(Log10(x)); }
float powf(float x, float y) { return static_cast<float>(Pow(x, y)); }
// A float's square is exact in double, so the sum and its root round only twice.
float hypotf(float x, float y) {
  const double dx = x, dy = y;
  if (IsInf(dx) || IsInf(dy)) return std::numeric_limits<float>::infinity();
  return static_cast<float>(CM_SQRT(dx * dx + dy * dy));
}

double sin(double x) { return Sin(x); }
double cos(double x) { return Cos(x); }
void sincos(double x, double* s, double* c) {
  SinCos(x, s, c);
  if (x == 0.0) *s = x;
}
double tan(double x) { return Tan(x); }
double atan(double x) { return Atan(x); }
double atan2(double y, double x) { return Atan2(y, x); }
double asin(double x) { return Asin(x); }
double acos(double x) { return Acos(x); }
double exp(double x) { return Exp(x); }
double exp2(double x) { return Exp2(x); }
double log(double x) { return Log(x); }
double log2(double x) { return Log2(x); }
double log10(double x) { return Log10(x); }
double pow(double x, double y) { return Pow(x, y); }
double hypot(double x, double y) { return Hypot(x, y); }
}
