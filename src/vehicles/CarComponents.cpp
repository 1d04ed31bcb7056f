// Runs after the frame's updates and animations, so the seat has the last word on where the driver is.
// An NPC driver is thrown out once per car; a second one would only be held at the handle.
#include "vehicles/CarComponents.h"

#include "vehicles/SeatedDriver.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace cm {
namespace {

std::string TemplateName(const TemplateRef& ref) {
  const TemplateData* data = ref.data();
  if (!data) return "Null";
  if (auto it = data->object.find("name"); it != data->object.end() && it->is_string())
    return it->get<std::string>();
  return data->id;
}

}  // namespace

void CarComponents::Describe(TypeBuilder<CarComponents>& t) {
  t.field("handleTrigger", &CarComponents::handleTrigger)
      .field("door", &CarComponents::door)
      .field("sitPoint", &CarComponents::sitPoint)
      .field("driver", &CarComponents::driver)
      .field("driverRagd", &CarComponents::driverRagd)
      .field("point1", &CarComponents::point1)
      .field("point2", &CarComponents::point2)
      .field("deathSoundClips", &CarComponents::deathSoundClips)
      .field("cameraViewSetting", &CarComponents::cameraViewSetting)
      .field("driving", &CarComponents::driving)
      .operation("DriverEnter", &CarComponents::DriverEnter)
      .operation("LeavingCar", &CarComponents::LeavingCar);
}

CarComponents::CarComponents() { wantTicks(TickLateUpdate); }

void CarComponents::DriverEnter(SceneObject* driverPlayer) { driver = driverPlayer; }

void CarComponents::LeavingCar() { driver = nullptr; }

void CarComponents::start() { oneTime = true; }

void CarComponents::lateUpdate() {
  SceneObject* seated = driver.get();
  if (!seated || seated->pendingRemoval()) return;
  if (HoldDriverInSeat(object(), *seated, driving, sitPoint.get())) return;
  if (SceneObject* handle = handleTrigger.get()) {
    seated->setPosition(handle->position());
    seated->setRotation(handle->rotation());
  }
  Log::Write(TemplateName(driverRagd));
  Log::Write("Driver is" + seated->name());
  if (oneTime) {
    ThrowOutAsRagdoll(engine(), *seated, driverRagd);
    oneTime = false;
  }
}

}  // namespace cm
