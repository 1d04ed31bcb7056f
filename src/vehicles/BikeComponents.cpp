// An evicted rider is replaced by its ragdoll in the same frame; the removed rider counts as gone from the
// next frame on, so each rider is thrown off once.
#include "vehicles/BikeComponents.h"

#include "vehicles/SeatedDriver.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"

namespace cm {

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

void BikeComponents::lateUpdate() {
  SceneObject* seated = driver.get();
  if (!seated || seated->pendingRemoval()) return;
  if (HoldDriverInSeat(object(), *seated, driving, sitPoint.get())) return;
  ThrowOutAsRagdoll(engine(), *seated, driverRagd);
}

}  // namespace cm
