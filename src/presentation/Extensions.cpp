// The third-person camera's helpers.
#include "presentation/Extensions.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/core/scene_object.h"
#include "platform/media/camera.h"
#include "platform/physics/physics_system.h"

namespace cm {
namespace {

// Stateless helpers for a camera: one bounds an angle, two write one camera state into another,
// blended or whole, and two deal with the near-clip rectangle. NearClipPlanePoints turns a
// camera's view into four corners, and CullingRayCast sends a ray towards each of them to shorten
// the caller's distance. This blend does not limit t itself; Slerp does that before using it.
float Lerp01(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

float Extensions::ClampAngle(float angle, float min, float max) {
  // Look input comes from outside: a NaN would never settle and a huge value would not move under
  // single turns, so both are dealt with before the loop.
  if (std::isnan(angle)) return min;
  // fmod keeps the sign: 1000 becomes 280 and -1000 becomes -280.
  if (std::abs(angle) > 720.0f) angle = std::fmod(angle, 360.0f);
  do {
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
  } while (angle < -360.0f || angle > 360.0f);
  // Turns come off only beyond 360 either way, so 350 is not read as -10: with limits -40 and 80
  // it gives 80.
  return std::clamp(angle, min, max);
}

// The blend starts from what `to` holds now, so repeated calls with the same t ease in: a height
// of 1 going to 2 at t 0.5 becomes 1.5, then 1.75. Name, mode and zoom flag cannot be blended and
// switch at once, even at t 0.
void Extensions::Slerp(TPCameraState& to, const TPCameraState& from, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  to.Name = from.Name;
  to.forward = Lerp01(to.forward, from.forward, t);
  to.right = Lerp01(to.right, from.right, t);
  to.defaultDistance = Lerp01(to.defaultDistance, from.defaultDistance, t);
  to.maxDistance = Lerp01(to.maxDistance, from.maxDistance, t);
  to.minDistance = Lerp01(to.minDistance, from.minDistance, t);
  to.height = Lerp01(to.height, from.height, t);
  to.smoothFollow = Lerp01(to.smoothFollow, from.smoothFollow, t);
  to.yMinLimit = Lerp01(to.yMinLimit, from.yMinLimit, t);
  to.yMaxLimit = Lerp01(to.yMaxLimit, from.yMaxLimit, t);
  to.xMinLimit = Lerp01(to.xMinLimit, from.xMinLimit, t);
  to.xMaxLimit = Lerp01(to.xMaxLimit, from.xMaxLimit, t);
  to.cullingHeight = Lerp01(to.cullingHeight, from.cullingHeight, t);
  to.cullingMinDist = Lerp01(to.cullingMinDist, from.cullingMinDist, t);
  to.fixedAngle.x = Lerp01(to.fixedAngle.x, from.fixedAngle.x, t);
  to.fixedAngle.y = Lerp01(to.fixedAngle.y, from.fixedAngle.y, t);
  to.cameraMode = from.cameraMode;
  to.useZoom = from.useZoom;
}

// Members are copied one by one, so a new one in the state needs a line here and in Slerp.
void Extensions::CopyState(TPCameraState& to, const TPCameraState& from) {
  // The name's buffer is reused where it fits, so switching between known states does not allocate.
  to.Name.assign(from.Name);
  to.forward = from.forward;
  to.right = from.right;
  to.defaultDistance = from.defaultDistance;
  to.maxDistance = from.maxDistance;
  to.minDistance = from.minDistance;
  to.height = from.height;
  to.smoothFollow = from.smoothFollow;
  to.yMinLimit = from.yMinLimit;
  to.yMaxLimit = from.yMaxLimit;
  to.xMinLimit = from.xMinLimit;
  to.xMaxLimit = from.xMaxLimit;
  to.cullingHeight = from.cullingHeight;
  to.cullingMinDist = from.cullingMinDist;
  to.fixedAngle = from.fixedAngle;
  to.cameraMode = from.cameraMode;
  to.useZoom = from.useZoom;
}

ClipPlanePoints Extensions::NearClipPlanePoints(const Camera& camera, glm::vec3 pos) {
  const CameraView view = camera.view();
  const float halfAngle = view.fieldOfView * 0.5f * glm::pi<float>() / 180.0f;
  const float nearDistance = view.nearClip;
  float h = nearDistance * std::tan(halfAngle);
  float w = h * view.effectiveAspect();
  // The rectangle grows but its distance ahead does not: at 60 degrees and a near distance of 0.1,
  // h goes from about 0.058 to 0.144.
  h *= 2.5f;
  w *= 2.5f;
  const glm::vec3 right = view.right(), up = view.up(), forward = view.forward();
  ClipPlanePoints points;
  points.UpperLeft = pos - right * w + up * h + forward * nearDistance;
  points.UpperRight = pos + right * w + up * h + forward * nearDistance;
  points.LowerLeft = pos - right * w - up * h + forward * nearDistance;
  points.LowerRight = pos + right * w - up * h + forward * nearDistance;
  return points;
}

// The caller sets desiredDistance beforehand, since it is only ever lowered; a hit farther away
// than that still returns true.
bool Extensions::CullingRayCast(const PhysicsSystem& physics, glm::vec3 from, const ClipPlanePoints& points,
                                float maxLength, std::uint32_t mask, float& desiredDistance) {
  const glm::vec3 corners[4] = {points.LowerLeft, points.LowerRight, points.UpperLeft, points.UpperRight};
  bool hitAny = false;
  for (const glm::vec3& corner : corners) {
    // Trigger volumes are not scenery: they never push the camera in.
    const auto hit = physics.raycast(from, corner - from, maxLength, mask, TriggerQuery::Ignore);
    if (!hit) continue;
    hitAny = true;
    // All four rays are tried so the nearest hit wins: from 3, hits at 2.5 and 1.8 leave 1.8.
    desiredDistance = std::min(desiredDistance, hit->distance);
  }
  return hitAny;
}

}  // namespace cm
