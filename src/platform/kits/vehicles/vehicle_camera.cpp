// The follow camera swings round behind the vehicle at its own pace, so a spin does not whip the view.
#include "platform/kits/vehicles/vehicle_camera.h"

#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/media/camera.h"

namespace cm {
namespace {

// Places the camera after the frame's updates, either at one of the vehicle's fixed views or
// behind it at a smoothed yaw. Follow and ChangeView choose the mode and set snap_, which makes
// the next following frame take the vehicle's yaw outright instead of easing from an old one.
// Enabling and disabling the component switches the Camera beside it.
float YawOf(const glm::quat& rotation) {
  const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  return std::atan2(forward.x, forward.z);
}

}  // namespace

void VehicleCamera::Describe(TypeBuilder<VehicleCamera>& t) {
  t.field("target", &VehicleCamera::target)
      .field("distance", &VehicleCamera::distance)
      .field("height", &VehicleCamera::height)
      .field("angle", &VehicleCamera::angle)
      .field("cameraViews", &VehicleCamera::cameraViews)
      .field("rotationDamping", &VehicleCamera::rotationDamping)
      .operation("ChangeView", &VehicleCamera::ChangeView);
}

VehicleCamera::VehicleCamera() { wantTicks(TickLateUpdate); }

void VehicleCamera::Follow(SceneObject& vehicle, const SeatCameraView& view) {
  target = &vehicle;
  distance = view.distance;
  height = view.height;
  angle = view.angle;
  cameraViews = view.views;
  currentView = -1;
  snap_ = true;
}

// With two views the index runs -1, 0, 1 and back to -1.
void VehicleCamera::ChangeView() {
  ++currentView;
  if (currentView >= static_cast<int>(cameraViews.size())) currentView = -1;
  snap_ = true;
}

void VehicleCamera::switchCamera(bool on) {
  if (Camera* camera = object().getComponent<Camera>()) camera->setEnabled(on);
}

void VehicleCamera::onEnable() {
  switchCamera(true);
  // yaw_ stood still while the camera was off, so easing from it would sweep the view round.
  snap_ = true;
}

void VehicleCamera::onDisable() { switchCamera(false); }

void VehicleCamera::lateUpdate() {
  if (engine().input().buttonDown("ChangeView")) ChangeView();
  SceneObject* followed = target.get();
  if (!followed) return;
  if (currentView >= 0 && currentView < static_cast<int>(cameraViews.size())) {
    // A view whose object is gone falls through to following.
    if (SceneObject* view = cameraViews[static_cast<std::size_t>(currentView)].get()) {
      object().setPosition(view->position());
      object().setRotation(view->rotation());
      return;
    }
  }
  const float wanted = YawOf(followed->rotation());
  if (snap_) {
    yaw_ = wanted;
    snap_ = false;
  } else {
    // Takes the short way round: from 170 to -170 degrees the difference of -340 becomes +20.
    float delta = std::remainder(wanted - yaw_, glm::two_pi<float>());
    // The cap at 1 stops a long frame from overshooting. At damping 3 and 0.02 s, 6% of the gap
    // closes.
    yaw_ += delta * std::min(1.0f, rotationDamping * engine().time().deltaTime);
  }
  const glm::quat heading = glm::angleAxis(yaw_, glm::vec3(0.0f, 1.0f, 0.0f));
  // Heading holds yaw alone, so the vehicle's pitch and roll don't tilt the view.
  object().setPosition(followed->position() + heading * glm::vec3(0.0f, height, -distance));
  object().setRotation(heading * glm::angleAxis(glm::radians(angle), glm::vec3(1.0f, 0.0f, 0.0f)));
}

}  // namespace cm
