// A drivable motorbike's seat: like a car's, without a door, extra points or a once-only eviction.
#pragma once

#include <vector>

#include "platform/media/audio.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"
#include "platform/kits/vehicles/vehicle_seat.h"
#include "vehicles/CameraViewSetting.h"

namespace cm {

class BikeComponents : public VehicleSeat {
 public:
  static void Describe(TypeBuilder<BikeComponents>& t);
  BikeComponents();

  Ref<SceneObject> handleTrigger;
  Ref<SceneObject> sitPoint;
  Ref<SceneObject> driver;  // set and cleared by the getting on and off
  std::vector<AudioClip> deathSoundClips;
  bool driving = true;
  CameraViewSetting cameraViewSetting;
  TemplateRef driverRagd;

  void DriverSend(SceneObject* rider);
  void DriverNull();

  void lateUpdate() override;

  [[nodiscard]] SceneObject* handlePoint() const override { return handleTrigger.get(); }
  [[nodiscard]] SceneObject* seatPoint() const override { return sitPoint.get(); }
  [[nodiscard]] SceneObject* seatedDriver() const override { return driver.get(); }
  void setSeatedDriver(SceneObject* seated) override { driver = seated; }
  [[nodiscard]] bool driverSeated() const override { return driving; }
  void setDriverSeated(bool seated) override { driving = seated; }
  [[nodiscard]] SeatCameraView cameraView() const override { return cameraViewSetting.view(); }
};

}  // namespace cm
