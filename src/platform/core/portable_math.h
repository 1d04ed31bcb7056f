// The elementary functions (sine, arc tangent, logarithm, power ...) of every build, our own.
// The C library's differ between platforms in their last bits (the native one's and the browser's),
// and a game that replays exactly cannot have that: one bit in a wheel's angle is a different chase a
// minute later. So portable_math.cpp defines the C library's own names (sinf, atan2f, powf ...) and
// every program links it as objects: our code, glm, and the native build's shared Bullet and Recast
// all call these. Only plain IEEE arithmetic is used, in double for the float functions, so a result
// is the same bits on every compiler and platform, and the correctly rounded one almost always (the
// value a compiler folds a constant call to).
#pragma once

namespace cm::portable {

[[nodiscard]] double Sin(double x);
[[nodiscard]] double Cos(double x);
void SinCos(double x, double* sine, double* cosine);
[[nodiscard]] double Tan(double x);
[[nodiscard]] double Atan(double x);
[[nodiscard]] double Atan2(double y, double x);
[[nodiscard]] double Asin(double x);
[[nodiscard]] double Acos(double x);
[[nodiscard]] double Exp(double x);
[[nodiscard]] double Exp2(double x);
[[nodiscard]] double Log(double x);
[[nodiscard]] double Log2(double x);
[[nodiscard]] double Log10(double x);
[[nodiscard]] double Pow(double x, double y);
[[nodiscard]] double Hypot(double x, double y);

}  // namespace cm::portable
