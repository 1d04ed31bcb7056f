// Euler angles, look rotations and spherical blends.
#include "platform/core/rotation_math.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace cm {
namespace {

// Converts between Euler degrees, directions and quaternions, and blends or steps rotations and
// vectors, without keeping any state. Blends clamp their fraction, and RotateTowards leans on that
// clamp when it turns its degree limit into a fraction for SlerpRotation. Zero lengths and
// parallel or opposite directions get branches of their own, because normalising would divide by
// zero.
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0.0f) d += 360.0f;
  // Rounding can leave a value a hair under 360 that means 0.
  if (d >= 360.0f - 1e-4f) d = 0.0f;
  return d;
}

}  // namespace

glm::quat FromEuler(glm::vec3 degrees) {
  const glm::vec3 r = glm::radians(degrees);
  // The rightmost factor acts first: roll, then pitch, then yaw. EulerAngles relies on this order.
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 EulerAngles(const glm::quat& rotation) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
  // Column 2 is the rotated forward axis, whose y is minus the sine of the pitch. The clamp keeps
  // rounding from handing asin a value outside its domain, which would give NaN.
  const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  const float x = std::asin(sx);
  float y = 0.0f, z = 0.0f;
  if (std::abs(sx) < gimbalLockSine) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: yaw and roll turn about the same axis, so roll takes none of it.
    y = std::atan2(-m[0][2], m[0][0]);
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
  const float length = glm::length(forward);
  if (length < 1e-6f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::vec3 f = forward / length;
  glm::vec3 r = glm::cross(up, f);
  if (glm::dot(r, r) < 1e-12f) {
    // Up and forward are parallel: any right axis perpendicular to forward will do.
    r = glm::cross(std::abs(f.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1), f);
  }
  r = glm::normalize(r);
  const glm::vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

glm::quat SlerpRotation(const glm::quat& from, const glm::quat& to, float t) {
  return glm::normalize(glm::slerp(from, to, std::clamp(t, 0.0f, 1.0f)));
}

glm::vec3 SlerpVector(glm::vec3 from, glm::vec3 to, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float lengthFrom = glm::length(from);
  const float lengthTo = glm::length(to);
  if (lengthFrom < 1e-6f || lengthTo < 1e-6f) return from + (to - from) * t;
  const glm::vec3 a = from / lengthFrom;
  const glm::vec3 b = to / lengthTo;
  const float cosine = std::clamp(glm::dot(a, b), -1.0f, 1.0f);
  const float length = lengthFrom + (lengthTo - lengthFrom) * t;
  if (cosine > 0.9999f) return glm::normalize(a + (b - a) * t) * length;
  glm::vec3 across = b - a * cosine;
  if (glm::dot(across, across) < 1e-12f) {
    // Opposite directions: turn through any perpendicular.
    across = glm::cross(std::abs(a.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0), a);
  }
  across = glm::normalize(across);
  const float angle = std::acos(cosine) * t;
  // From (2, 0, 0) to (0, 4, 0) at t 0.5 the length is 3 and the angle 45 degrees, giving about
  // (2.12, 2.12, 0).
  return (a * std::cos(angle) + across * std::sin(angle)) * length;
}

glm::vec3 MoveTowards(glm::vec3 from, glm::vec3 to, float maxStep) {
  const glm::vec3 offset = to - from;
  const float distance = glm::length(offset);
  if (distance <= maxStep || distance < 1e-6f) return to;
  if (maxStep <= 0.0f) return from;
  return from + offset * (maxStep / distance);
}

glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
  // The dot product is the cosine of half the angle between the rotations. Its absolute value is
  // taken because q and -q are the same rotation.
  const float cosine = std::clamp(std::abs(glm::dot(glm::normalize(from), glm::normalize(to))), 0.0f, 1.0f);
  const float angle = glm::degrees(2.0f * std::acos(cosine));
  if (angle < 1e-4f) return glm::normalize(to);
  // For rotations 90 degrees apart, a limit of 30 gives t = 1/3; a limit of 120 gives 1.33, which
  // is clamped to 1.
  return SlerpRotation(from, to, std::max(maxDegrees, 0.0f) / angle);
}

}  // namespace cm
