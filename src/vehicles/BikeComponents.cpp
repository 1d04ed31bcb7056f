// An evicted rider is replaced by its ragdoll in the same frame; the removed rider counts as gone from the
// next frame on, so each rider is thrown off once.
#include "vehicles/BikeComponents.h"

#include "platform/engine.h"
#include "platform/scene_object.h"

namespace cm {

void BikeComponents::CameraViewSetting::DescribeRecord(FieldList<CameraViewSetting>& f) {
  f.field("cameraViews", &CameraViewSetting::cameraViews)
      .field("distance", &CameraViewSetting::distance)
      .field("height", &CameraViewSetting::height)
      .field("Angle", &CameraViewSetting::Angle);
}

void BikeComponents::Describe(TypeBuilder<BikeComponents>& t) {
  t.field("handleTrigger", &BikeComponents::handleTrigger)
      .field("sitPoint", &BikeComponents::sitPoint)
      .field("driver", &BikeComponents::driver)
      .field("deathSoundClips", &BikeComponents::deathSoundClips)
      .field("driving", &BikeComponents::driving)
      .field("cameraViewSetting", &BikeComponents::cameraViewSetting)
      .field("driverRagd", &BikeComponents::driverRagd)
      .operation("DriverSend", &BikeComponents::DriverSend)
      .operation("DriverNull", &BikeComponents::DriverNull);
}

BikeComponents::BikeComponents() { wantTicks(TickLateUpdate); }

void BikeComponents::DriverSend(SceneObject* rider) { driver = rider; }

void BikeComponents::DriverNull() { driver = nullptr; }

SeatCameraView BikeComponents::cameraView() const {
  return {cameraViewSetting.cameraViews, cameraViewSetting.distance, cameraViewSetting.height,
          cameraViewSetting.Angle};
}

void BikeComponents::lateUpdate() {
  SceneObject* seated = driver.get();
  if (!seated || seated->pendingRemoval()) return;
  if (seated->compareTag("Player")) {
    driving = true;
    object().setTag("Vehicle");
  }
  if (driving) {
    if (SceneObject* seat = sitPoint.get()) {
      seated->setPosition(seat->position());
      seated->setRotation(seat->rotation());
    }
    return;
  }
  engine().instantiate(driverRagd, seated->position(), seated->rotation());
  seated->setParent(nullptr, true);
  engine().destroy(*seated);
}

}  // namespace cm
