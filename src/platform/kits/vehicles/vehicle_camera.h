// The follow camera for vehicles: behind and above its target, or at one of the target's fixed views.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/kits/vehicles/vehicle_seat.h"

namespace cm {

// Its enabled flag switches the Camera on the same object with it, so exactly one of the player camera
// and this one renders.
class VehicleCamera : public Component {
 public:
  static void Describe(TypeBuilder<VehicleCamera>& t);
  VehicleCamera();

  Ref<SceneObject> target;
  float distance = 5.0f;  // units behind the target
  float height = 1.0f;    // units above it
  float angle = 20.0f;    // degrees the camera looks down
  std::vector<Ref<SceneObject>> cameraViews;
  float rotationDamping = 3.0f;  // per second: how quickly the camera swings round behind the target
  int currentView = -1;          // -1 follows; 0 .. sits at cameraViews[currentView]

  // Takes one vehicle's settings and follows it from behind.
  void Follow(SceneObject& vehicle, const SeatCameraView& view);
  // The next fixed view, and after the last one back to following (also the "ChangeView" button).
  void ChangeView();

  void onEnable() override;
  void onDisable() override;
  void lateUpdate() override;

 private:
  void switchCamera(bool on);
  float yaw_ = 0.0f;  // radians, smoothed
  bool snap_ = true;  // the first frame after a change jumps into place
};

}  // namespace cm
