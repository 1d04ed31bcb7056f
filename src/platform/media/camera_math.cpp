// Perspective and orthographic projections worked in the camera's own axes.
#include "platform/media/camera_math.h"

#include <cmath>

#include <glm/trigonometric.hpp>

namespace cm {
namespace {

// Projects points between world, viewport and screen space and tests boxes against a camera's view
// volume. World points are first moved into the camera's axes and then scaled by the half extents
// of the view; ScreenToWorldPoint runs the same steps backwards, and ScreenPointToRay builds on
// it. FrustumPlanes turns the same extents into six inward-facing planes, which BoundsInPlanes
// checks one by one. The functions keep no state, so a result depends on the CameraView passed in.
constexpr float minDepth = 1e-6f;

// Half extents of the view at depth 1 (perspective) or absolute (orthographic), signed for mirroring.
glm::vec2 HalfExtents(const CameraView& camera) {
  // The extents grow from the vertical half by the aspect, so a negative orthographicSize flips
  // both axes at once.
  const float aspect = camera.effectiveAspect();
  if (camera.orthographic) return {camera.orthographicSize * aspect, camera.orthographicSize};
  // fieldOfView is the full vertical angle, hence the half: 60 degrees gives tan(30) = 0.577, and
  // on a 1920 x 1080 screen a half width of about 1.026.
  const float tanHalf = std::tan(glm::radians(camera.fieldOfView * 0.5f));
  return {tanHalf * aspect, tanHalf};
}

glm::vec3 ToCamera(const CameraView& camera, glm::vec3 world) {
  return glm::inverse(camera.rotation) * (world - camera.position);
}

// Normalizing makes dot + distance a true distance in world units, so callers may pass normals of
// any non-zero length. A normal (0, 0, 2) through (0, 0, 3) becomes (0, 0, 1) with distance -3.
Plane PlaneThrough(glm::vec3 normal, glm::vec3 point) {
  const glm::vec3 n = glm::normalize(normal);
  return {n, -glm::dot(n, point)};
}

}  // namespace

float CameraView::effectiveAspect() const {
  // A positive aspect wins over the screen's; a screen without height falls back to 1 instead of
  // dividing by zero.
  if (aspect > 0.0f) return aspect;
  return screenSize.y > 0.0f ? screenSize.x / screenSize.y : 1.0f;
}

glm::vec3 WorldToViewportPoint(const CameraView& camera, glm::vec3 world) {
  const glm::vec3 p = ToCamera(camera, world);
  const glm::vec2 half = HalfExtents(camera);
  glm::vec2 ndc(p.x / half.x, p.y / half.y);
  if (!camera.orthographic) {
    // Keep the sign of the depth so points behind the camera land mirrored, not at infinity.
    const float depth = std::abs(p.z) < minDepth ? std::copysign(minDepth, p.z) : p.z;
    // The visible half height grows with depth: at 60 degrees and depth 10 it is 5.77, so a point
    // 5.77 up lands on 1, the top edge.
    ndc /= depth;
  }
  // Moves -1..1 to 0..1, so the view's centre reads 0.5. The z is the unclamped depth, which
  // ScreenToWorldPoint needs to undo the projection.
  return {(ndc.x + 1.0f) * 0.5f, (ndc.y + 1.0f) * 0.5f, p.z};
}

glm::vec3 WorldToScreenPoint(const CameraView& camera, glm::vec3 world) {
  const glm::vec3 v = WorldToViewportPoint(camera, world);
  return {v.x * camera.screenSize.x, v.y * camera.screenSize.y, v.z};
}

glm::vec3 ScreenToWorldPoint(const CameraView& camera, glm::vec3 screen) {
  const glm::vec2 half = HalfExtents(camera);
  const float nx = screen.x / camera.screenSize.x * 2.0f - 1.0f;
  const float ny = screen.y / camera.screenSize.y * 2.0f - 1.0f;
  // Undoes the perspective divide; an orthographic view is equally wide at each depth, so there z
  // moves the point along forward alone.
  const float scale = camera.orthographic ? 1.0f : screen.z;
  const glm::vec3 p(nx * half.x * scale, ny * half.y * scale, screen.z);
  return camera.position + camera.rotation * p;
}

Ray ScreenPointToRay(const CameraView& camera, glm::vec2 screen) {
  Ray ray;
  ray.origin = ScreenToWorldPoint(camera, glm::vec3(screen, camera.nearClip));
  // Perspective rays fan out from the eye, so the direction runs from the eye through the
  // near-plane point and needs a nearClip other than 0. Orthographic rays are parallel.
  ray.direction = camera.orthographic ? camera.forward() : glm::normalize(ray.origin - camera.position);
  return ray;
}

std::array<Plane, 6> FrustumPlanes(const CameraView& camera) {
  // A mirrored view covers the same space. With signed extents the orthographic side planes would
  // swap places and face apart, leaving no point inside.
  const glm::vec2 half = glm::abs(HalfExtents(camera));
  const glm::vec3 f = camera.forward();
  const glm::vec3 r = camera.right();
  const glm::vec3 u = camera.up();
  const glm::vec3 at = camera.position;
  std::array<Plane, 6> planes;
  if (camera.orthographic) {
    planes[0] = PlaneThrough(r, at - r * half.x);
    planes[1] = PlaneThrough(-r, at + r * half.x);
    planes[2] = PlaneThrough(u, at - u * half.y);
    planes[3] = PlaneThrough(-u, at + u * half.y);
  } else {
    // Side planes pass through the eye; (1, 0, tan) is the inward normal of x = -tan * z.
    planes[0] = PlaneThrough(r + f * half.x, at);
    planes[1] = PlaneThrough(-r + f * half.x, at);
    // With a 90 degree view half.y is 1, so the normal is (0, 1, 1) / sqrt(2) in camera axes. A
    // point 3 below the axis at depth 2 gives -0.71 and is outside, as the lower edge there is at
    // -2.
    planes[2] = PlaneThrough(u + f * half.y, at);
    planes[3] = PlaneThrough(-u + f * half.y, at);
  }
  planes[4] = PlaneThrough(f, at + f * camera.nearClip);
  planes[5] = PlaneThrough(-f, at + f * camera.farClip);
  return planes;
}

bool BoundsInPlanes(const std::array<Plane, 6>& planes, const Bounds& bounds) {
  for (const Plane& plane : planes) {
    // The corner furthest along the normal; if even that is outside, the whole box is.
    const glm::vec3 corner(plane.normal.x >= 0.0f ? bounds.max.x : bounds.min.x,
                           plane.normal.y >= 0.0f ? bounds.max.y : bounds.min.y,
                           plane.normal.z >= 0.0f ? bounds.max.z : bounds.min.z);
    // Touching a plane counts as inside. For the plane x >= -5 (normal +x, distance 5), a box from
    // x = -8 to -6 tests its corner at -6, gets -1 and is rejected.
    if (glm::dot(plane.normal, corner) + plane.distance < 0.0f) return false;
  }
  return true;
}

// Rebuilds the six planes on each call; to test many boxes against one camera, call FrustumPlanes
// once and pass the result to BoundsInPlanes.
bool IsVisible(const CameraView& camera, const Bounds& bounds) {
  return BoundsInPlanes(FrustumPlanes(camera), bounds);
}

}  // namespace cm
