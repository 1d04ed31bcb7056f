// Rotation helpers in the scene's conventions: Euler degrees applied z, x, y; +z forward, +y up, +x right.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace cm {

// Past this sine of the pitch, Euler angles treat the rotation as looking straight up or down.
inline constexpr float gimbalLockSine = 0.9999f;

// Pitch (x), yaw (y) and roll (z) in degrees, applied roll first, then pitch, then yaw.
[[nodiscard]] glm::quat FromEuler(glm::vec3 degrees);
// The inverse of FromEuler, each angle in [0, 360).
[[nodiscard]] glm::vec3 EulerAngles(const glm::quat& rotation);
// The rotation whose forward axis is `forward` and whose up axis leans toward `up`; identity for a zero
// direction.
[[nodiscard]] glm::quat LookRotation(glm::vec3 forward, glm::vec3 up = glm::vec3(0.0f, 1.0f, 0.0f));
// Shortest-path rotation blend, t clamped to [0, 1].
[[nodiscard]] glm::quat SlerpRotation(const glm::quat& from, const glm::quat& to, float t);
// Blend of two vectors as directions from the origin: the direction turns, the length runs linearly;
// t clamped to [0, 1].
[[nodiscard]] glm::vec3 SlerpVector(glm::vec3 from, glm::vec3 to, float t);
// From `from` towards `to` by at most maxStep units (no overshoot; a negative step moves nowhere).
[[nodiscard]] glm::vec3 MoveTowards(glm::vec3 from, glm::vec3 to, float maxStep);
// From `from` towards `to` by at most maxDegrees along the shortest path (no overshoot).
[[nodiscard]] glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees);

}  // namespace cm
