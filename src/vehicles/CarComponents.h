// A drivable car's seat: the handle, door and seat points the getting in uses, the vehicle camera's
// settings, the driver held in the seat, and the NPC driver thrown out as a ragdoll when hijacked.
#pragma once

#include <vector>

#include "platform/media/audio.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"
#include "platform/kits/vehicles/vehicle_seat.h"
#include "vehicles/CameraViewSetting.h"

namespace cm {

class CarComponents : public VehicleSeat {
 public:
  static void Describe(TypeBuilder<CarComponents>& t);
  CarComponents();

  Ref<SceneObject> handleTrigger;
  Ref<SceneObject> door;
  Ref<SceneObject> sitPoint;
  Ref<SceneObject> driver;  // set and cleared by the getting in and out
  TemplateRef driverRagd;
  std::vector<Ref<SceneObject>> point1;
  std::vector<Ref<SceneObject>> point2;
  std::vector<AudioClip> deathSoundClips;
  CameraViewSetting cameraViewSetting;
  bool driving = true;

  void DriverEnter(SceneObject* driverPlayer);
  void LeavingCar();

  void start() override;
  void lateUpdate() override;

  [[nodiscard]] SceneObject* handlePoint() const override { return handleTrigger.get(); }
  [[nodiscard]] SceneObject* doorObject() const override { return door.get(); }
  [[nodiscard]] SceneObject* seatPoint() const override { return sitPoint.get(); }
  [[nodiscard]] SceneObject* seatedDriver() const override { return driver.get(); }
  void setSeatedDriver(SceneObject* seated) override { driver = seated; }
  [[nodiscard]] bool driverSeated() const override { return driving; }
  void setDriverSeated(bool seated) override { driving = seated; }
  [[nodiscard]] SeatCameraView cameraView() const override { return cameraViewSetting.view(); }

 private:
  bool oneTime = false;
};

}  // namespace cm
