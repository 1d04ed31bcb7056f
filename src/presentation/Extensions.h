// Helpers of the third-person camera: angle clamping, state copies and blends, near-plane corners and the
// rays that find what blocks the view.
#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

#include "presentation/ClipPlanePoints.h"
#include "presentation/TPCameraState.h"

namespace cm {

class Camera;
class PhysicsSystem;

struct Extensions {
  // Folds the angle into [-360, 360] by whole turns, then clamps it to [min, max].
  [[nodiscard]] static float ClampAngle(float angle, float min, float max);
  // Blends every float of `to` (and fixedAngle) toward `from` by t in [0, 1]; name, mode and zoom switch at
  // once.
  static void Slerp(TPCameraState& to, const TPCameraState& from, float t);
  static void CopyState(TPCameraState& to, const TPCameraState& from);
  // The camera's near-clip rectangle enlarged 2.5 times, as if the camera stood at pos with its current
  // orientation.
  [[nodiscard]] static ClipPlanePoints NearClipPlanePoints(const Camera& camera, glm::vec3 pos);
  // Four rays from `from` toward the corners (lower left, lower right, upper left, upper right), solid
  // colliders on `mask` only, each at most maxLength long. Every hit lowers desiredDistance to its distance;
  // true when any ray hit.
  static bool CullingRayCast(const PhysicsSystem& physics, glm::vec3 from, const ClipPlanePoints& points,
                             float maxLength, std::uint32_t mask, float& desiredDistance);
};

}  // namespace cm
