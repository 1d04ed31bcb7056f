// The vehicle follow camera: behind and above its target, turning with it, fixed views in turn, and its
// Camera switched with it.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/kits/vehicles/vehicle_camera.h"
#include "platform/media/camera.h"
#include "support/harness.h"

namespace cm {
namespace {

struct VehicleCameraTest : ::testing::Test {
  void SetUp() override {
    car = &engine.createObject("Car");
    car->setPosition({10.0f, 0.0f, 20.0f});
    view = &engine.createObject("Hood", car);
    view->setLocalPosition({0.0f, 1.2f, 1.5f});
    SceneObject& cam = engine.createObject("VehicleCamera");
    lens = &cam.addComponent<Camera>();
    camera = &cam.addComponent<VehicleCamera>();
    camera->Follow(*car, SeatCameraView{{view}, 6.0f, 2.0f, 15.0f});
  }
  void frames(int n) { world.frames(n); }
  glm::vec3 at() const { return camera->object().position(); }

  TestWorld world{{.frameTime = 0.02f}};
  Engine& engine = world.engine();
  SceneObject* car = nullptr;
  SceneObject* view = nullptr;
  Camera* lens = nullptr;
  VehicleCamera* camera = nullptr;
};

TEST_F(VehicleCameraTest, SitsBehindAndAboveLookingDownAndSwingsRoundWhenTheCarTurns) {
  frames(1);
  EXPECT_LT(glm::distance(at(), glm::vec3(10.0f, 2.0f, 14.0f)), 1e-4f);
  const glm::vec3 look = camera->object().forward();
  EXPECT_NEAR(glm::degrees(std::asin(-look.y)), 15.0f, 1e-3f);
  // Turned to face +x, the camera ends up behind it on the -x side, not at once.
  car->setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  frames(1);
  EXPECT_GT(glm::distance(at(), glm::vec3(4.0f, 2.0f, 20.0f)), 1.0f);
  frames(200);
  EXPECT_LT(glm::distance(at(), glm::vec3(4.0f, 2.0f, 20.0f)), 0.05f);
}

TEST_F(VehicleCameraTest, ChangeViewStepsThroughTheFixedViewsAndBackToFollowing) {
  camera->ChangeView();
  frames(1);
  EXPECT_LT(glm::distance(at(), view->position()), 1e-4f);
  engine.input().pressButton("ChangeView");
  frames(1);
  EXPECT_EQ(camera->currentView, -1);
  EXPECT_LT(glm::distance(at(), glm::vec3(10.0f, 2.0f, 14.0f)), 1e-4f);
}

TEST_F(VehicleCameraTest, ItsCameraIsOnExactlyWhileItIsEnabled) {
  camera->setEnabled(false);
  EXPECT_FALSE(lens->enabled());
  camera->setEnabled(true);
  EXPECT_TRUE(lens->enabled());
}

}  // namespace
}  // namespace cm
