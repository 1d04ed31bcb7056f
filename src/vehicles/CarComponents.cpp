// Runs after the frame's updates and animations, so the seat has the last word on where the driver is.
// An NPC driver is thrown out once per car; a second one would only be held at the handle.
#include "vehicles/CarComponents.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_object.h"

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

void CarComponents::CameraViewSetting::DescribeRecord(FieldList<CameraViewSetting>& f) {
  f.field("cameraViews", &CameraViewSetting::cameraViews)
      .field("distance", &CameraViewSetting::distance)
      .field("height", &CameraViewSetting::height)
      .field("Angle", &CameraViewSetting::Angle);
}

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

SeatCameraView CarComponents::cameraView() const {
  return {cameraViewSetting.cameraViews, cameraViewSetting.distance, cameraViewSetting.height,
          cameraViewSetting.Angle};
}

void CarComponents::lateUpdate() {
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
  if (SceneObject* handle = handleTrigger.get()) {
    seated->setPosition(handle->position());
    seated->setRotation(handle->rotation());
  }
  Log::Write(TemplateName(driverRagd));
  Log::Write("Driver is" + seated->name());
  if (oneTime) {
    engine().instantiate(driverRagd, seated->position(), seated->rotation());
    seated->setParent(nullptr, true);
    engine().destroy(*seated);
    oneTime = false;
  }
}

}  // namespace cm
