// Camera projection maths: world and screen points, rays through the screen, frustum tests.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>

namespace cm {

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
};

// Points p with dot(normal, p) + distance >= 0 lie on the inner side.
struct Plane {
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  float distance = 0.0f;
};

struct Bounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
};

// A camera looks along its +z axis with +y up and +x to the right, like every scene object.
struct CameraView {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float fieldOfView = 60.0f;  // degrees, vertical
  float nearClip = 0.3f;      // world units
  float farClip = 1000.0f;    // world units
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view height, world units; a negative size mirrors the view
  float aspect = 0.0f;            // width / height; 0 takes the screen's
  glm::vec2 screenSize{1920.0f, 1080.0f};  // pixels

  [[nodiscard]] float effectiveAspect() const;
  [[nodiscard]] glm::vec3 forward() const { return rotation * glm::vec3(0.0f, 0.0f, 1.0f); }
  [[nodiscard]] glm::vec3 right() const { return rotation * glm::vec3(1.0f, 0.0f, 0.0f); }
  [[nodiscard]] glm::vec3 up() const { return rotation * glm::vec3(0.0f, 1.0f, 0.0f); }
};

// Screen points are in pixels from the bottom-left corner; z is the depth along the camera's forward axis,
// negative behind the camera.
[[nodiscard]] glm::vec3 WorldToScreenPoint(const CameraView& camera, glm::vec3 world);
[[nodiscard]] glm::vec3 ScreenToWorldPoint(const CameraView& camera, glm::vec3 screen);
// Viewport points run from (0, 0) bottom-left to (1, 1) top-right.
[[nodiscard]] glm::vec3 WorldToViewportPoint(const CameraView& camera, glm::vec3 world);
// Starts on the near plane.
[[nodiscard]] Ray ScreenPointToRay(const CameraView& camera, glm::vec2 screen);

// Left, right, bottom, top, near, far; normals point inward.
[[nodiscard]] std::array<Plane, 6> FrustumPlanes(const CameraView& camera);
// False only when the box lies wholly outside one plane; boxes near a frustum corner may pass.
[[nodiscard]] bool BoundsInPlanes(const std::array<Plane, 6>& planes, const Bounds& bounds);
[[nodiscard]] bool IsVisible(const CameraView& camera, const Bounds& bounds);

}  // namespace cm
