// Projection between world and screen, rays through the screen and frustum visibility.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <random>

#include "platform/media/camera_math.h"

namespace cm {
namespace {

// Checks the camera's projection maths against points worked out by hand, then against itself. An
// unturned camera looks along +z with x to the right and y up; screen coordinates start at the
// bottom left, and their third component is the depth along the view direction in world units.
// Projection is tested in both directions, rays are compared with the points they should pass
// through, and box visibility is checked first on chosen boxes and then on random points against
// the projection.
glm::quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }

void ExpectNear(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

CameraView Perspective() {
  CameraView c;
  // At 90 degrees the half height of the view equals the depth. With aspect 2, depth 10 shows 10
  // units up and 20 across, so x = 10 lands at 100 + 100 * 10 / 20 = 150.
  c.fieldOfView = 90.0f;
  c.screenSize = {200.0f, 100.0f};  // aspect 2
  return c;
}

// The size is half the view's height, and a negative one mirrors both axes: with -5, the point (5,
// 2.5) lands at (50, 25) and not at (150, 75).
CameraView Orthographic(float size) {
  CameraView c = Perspective();
  c.orthographic = true;
  c.orthographicSize = size;
  return c;
}

TEST(CameraMath, WorldToScreenPlacesKnownPoints) {
  struct Case {
    const char* name;
    CameraView camera;
    glm::vec3 world;
    glm::vec3 screen;
  };
  CameraView turned = Perspective();
  turned.rotation = Yaw(90.0f);  // looks along +x; its right is -z
  turned.position = {1, 0, 0};
  // With aspect 1 the half width at depth 10 is 10, so x = 5 lands at 150; the screen's own aspect
  // of 2 would put it at 125.
  CameraView narrow = Perspective();
  narrow.aspect = 1.0f;  // set explicitly, not from the screen
  const Case cases[] = {
      {"centre", Perspective(), {0, 0, 10}, {100, 50, 10}},
      {"half right", Perspective(), {10, 0, 10}, {150, 50, 10}},
      {"top edge", Perspective(), {0, 10, 10}, {100, 100, 10}},
      {"explicit aspect", narrow, {5, 0, 10}, {150, 50, 10}},
      {"turned camera", turned, {11, 0, -5}, {125, 50, 10}},
      {"orthographic", Orthographic(5.0f), {5, 2.5f, 3}, {150, 75, 3}},
      {"mirrored orthographic", Orthographic(-5.0f), {5, 2.5f, 3}, {50, 25, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNear(WorldToScreenPoint(c.camera, c.world), c.screen);
    // The same table is read backwards, so each expected depth must be exact as well as the pixel.
    ExpectNear(ScreenToWorldPoint(c.camera, c.screen), c.world);
  }
  EXPECT_LT(WorldToScreenPoint(Perspective(), {0, 0, -4}).z, 0.0f) << "behind the camera";
}

TEST(CameraMath, ScreenRaysStartOnTheNearPlaneAndPassThroughThePixel) {
  CameraView camera = Perspective();
  camera.position = {3, 2, 1};
  // The right-hand factor applies first: the camera is pitched about its own x axis, then turned
  // about the world's y.
  camera.rotation = Yaw(30.0f) * glm::angleAxis(glm::radians(20.0f), glm::vec3(1, 0, 0));
  const Ray centre = ScreenPointToRay(camera, {100, 50});
  ExpectNear(centre.direction, camera.forward());
  ExpectNear(centre.origin, camera.position + camera.forward() * camera.nearClip);

  const glm::vec2 pixel(20, 90);
  const Ray ray = ScreenPointToRay(camera, pixel);
  EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
  const glm::vec3 far = ScreenToWorldPoint(camera, {pixel, 40.0f});
  // 40 is a depth along the view direction, not a distance along the ray, so just the directions
  // are compared.
  ExpectNear(glm::normalize(far - ray.origin), ray.direction);
  const glm::vec3 along = WorldToScreenPoint(camera, ray.origin + ray.direction * 7.0f);
  EXPECT_NEAR(along.x, pixel.x, 1e-3f);
  EXPECT_NEAR(along.y, pixel.y, 1e-3f);

  const CameraView ortho = Orthographic(5.0f);
  const Ray parallel = ScreenPointToRay(ortho, {200, 100});
  ExpectNear(parallel.direction, ortho.forward());
  // Orthographic rays share one direction and differ in origin. The top right pixel starts 5 up
  // and 5 * 2 = 10 across, on the near plane.
  ExpectNear(parallel.origin, {10, 5, ortho.nearClip});
}

TEST(CameraMath, VisibilityOfBoxes) {
  struct Case {
    const char* name;
    CameraView camera;
    Bounds box;
    bool visible;
  };
  CameraView turned = Perspective();
  turned.rotation = Yaw(180.0f);
  // The side cases turn on the box's far face. At z = 11 the view reaches 22 to the left, so a box
  // ending at x = -23 is outside and one ending at -19 pokes in; likewise y = 12 is above the
  // limit of 11.
  const Case cases[] = {
      {"in front", Perspective(), {{-1, -1, 9}, {1, 1, 11}}, true},
      {"behind", Perspective(), {{-1, -1, -11}, {1, 1, -9}}, false},
      {"behind a turned camera is in front", turned, {{-1, -1, -11}, {1, 1, -9}}, true},
      {"beyond the far plane", Perspective(), {{-1, -1, 1001}, {1, 1, 1002}}, false},
      {"left of the view", Perspective(), {{-30, -1, 9}, {-23, 1, 11}}, false},
      {"poking in from the left", Perspective(), {{-30, -1, 9}, {-19, 1, 11}}, true},
      {"above the view", Perspective(), {{-1, 12, 9}, {1, 13, 11}}, false},
      {"across the near plane", Perspective(), {{-0.1f, -0.1f, -1}, {0.1f, 0.1f, 1}}, true},
      {"around the camera", Perspective(), {{-50, -50, -50}, {50, 50, 50}}, true},
      {"orthographic inside", Orthographic(5.0f), {{9, 4, 2}, {9.5f, 4.5f, 3}}, true},
      {"orthographic beside", Orthographic(5.0f), {{10.5f, 0, 2}, {11, 1, 3}}, false},
      {"mirrored orthographic inside", Orthographic(-5.0f), {{9, 4, 2}, {9.5f, 4.5f, 3}}, true},
      {"mirrored orthographic beside", Orthographic(-5.0f), {{10.5f, 0, 2}, {11, 1, 3}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsVisible(c.camera, c.box), c.visible);
  }
}

// Away from the frustum's edges, a point is visible exactly when it projects onto the screen in depth range.
TEST(CameraMath, FrustumAgreesWithProjection) {
  // A fixed seed gives the same points on each run, so a failing index can be reproduced.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-60.0f, 60.0f);
  for (bool ortho : {false, true}) {
    CameraView camera = ortho ? Orthographic(20.0f) : Perspective();
    camera.position = {2, 3, -4};
    camera.rotation = Yaw(40.0f) * glm::angleAxis(glm::radians(-15.0f), glm::vec3(1, 0, 0));
    // The near far plane lies within the 120-unit cube of random points, so some of them fall
    // beyond it.
    camera.farClip = 50.0f;
    int checked = 0;
    for (int i = 0; i < 2000; ++i) {
      const glm::vec3 p(coordinate(random), coordinate(random), coordinate(random));
      const glm::vec3 v = WorldToViewportPoint(camera, p);
      // The tolerance is in viewport units, where 1 is the whole screen: 0.02 skips a band of 2 %
      // on either side of an edge.
      auto near = [](float value, float edge) { return std::abs(value - edge) < 0.02f; };
      // Close to a plane the small box below could straddle it and count as visible while its
      // centre does not. Depths near zero are skipped too, since the perspective divide blows up
      // there.
      if (near(v.x, 0) || near(v.x, 1) || near(v.y, 0) || near(v.y, 1) ||
          std::abs(v.z - camera.nearClip) < 0.5f || std::abs(v.z - camera.farClip) < 0.5f ||
          std::abs(v.z) < 0.5f) {
        continue;
      }
      const bool onScreen =
          v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1 && v.z > camera.nearClip && v.z < camera.farClip;
      // IsVisible takes boxes, so the point becomes a cube 0.002 wide, far smaller than the
      // skipped bands.
      const Bounds speck{p - glm::vec3(1e-3f), p + glm::vec3(1e-3f)};
      ASSERT_EQ(IsVisible(camera, speck), onScreen) << (ortho ? "orthographic " : "perspective ") << i;
      ++checked;
    }
    // Guards against the skips removing so many points that the comparison proves little; over
    // half of the 2000 must remain.
    EXPECT_GT(checked, 1000);
  }
}

}  // namespace
}  // namespace cm
