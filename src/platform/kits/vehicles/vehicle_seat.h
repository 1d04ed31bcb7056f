// What the getting in and out needs of a vehicle's seat: the game's seat components implement it.
#pragma once

#include <vector>

#include "platform/core/component.h"

namespace cm {

class SceneObject;

// The vehicle camera's settings for one vehicle.
struct SeatCameraView {
  std::vector<Ref<SceneObject>> views;  // alternative camera positions
  float distance = 5.0f;                // units behind the vehicle
  float height = 1.0f;                  // units above it
  float angle = 20.0f;                  // degrees the camera looks down
};

class VehicleSeat : public Component {
 public:
  // Where a character stands to get in and where it is put when it gets out.
  [[nodiscard]] virtual SceneObject* handlePoint() const = 0;
  // The door that opens for getting in; null for a vehicle without one.
  [[nodiscard]] virtual SceneObject* doorObject() const { return nullptr; }
  [[nodiscard]] virtual SceneObject* seatPoint() const = 0;
  // Who sits at the wheel: an NPC driver, the player, or nobody.
  [[nodiscard]] virtual SceneObject* seatedDriver() const = 0;
  virtual void setSeatedDriver(SceneObject* driver) = 0;
  // Cleared to make the seat throw its NPC driver out.
  [[nodiscard]] virtual bool driverSeated() const = 0;
  virtual void setDriverSeated(bool seated) = 0;
  [[nodiscard]] virtual SeatCameraView cameraView() const = 0;
};

}  // namespace cm
