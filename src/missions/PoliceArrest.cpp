// Both cars stay frozen after an arrest, so the arrest itself has to end the mission: it is lost when the
// shot gives the camera back (or goes, or overruns, without doing so), or at once when there is no shot.
#include "missions/PoliceArrest.h"

#include <fmt/format.h>

#include "flow/GameManager.h"
#include "missions/EncounterSteps.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/vehicle_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui.h"

namespace cm {

namespace {
constexpr glm::vec3 shotOffset{6.0f, 6.0f, 6.0f};
constexpr const char* watchName = "WatchArrestShot";
// Game seconds; a shot that never hands the camera back must not hold the player forever.
constexpr float longestShot = 10.0f;
}  // namespace

void PoliceArrest::Describe(TypeBuilder<PoliceArrest>& t) {
  t.field("arrestSound", &PoliceArrest::arrestSound).field("animatedCamera", &PoliceArrest::animatedCamera);
}

void PoliceArrest::start() {
  mainCamera = engine().findWithTag("MainCamera");
  canvas = engine().find("Canvas");
  oneTime = true;
}

void PoliceArrest::onTriggerEnter(Collider& other) { Enter(other.object()); }

void PoliceArrest::Enter(SceneObject& other) {
  if (!oneTime || !other.compareTag("Vehicle")) return;
  oneTime = false;
  Log::Write(other.name());
  encounter::HoldCar(other, true);
  if (VehicleController* police = object().getComponentInParent<VehicleController>())
    police->setEnabled(false);
  encounter::PlayOnce(*this, arrestSound);
  // The front end's "Canvas" carries its canvas group on the HUD below it.
  if (SceneObject* c = canvas.get())
    if (CanvasGroup* group = c->getComponentInChildren<CanvasGroup>())
      SetCanvasShown(&group->object(), false);
  if (Rigidbody* body = object().getComponentInParent<Rigidbody>()) {
    body->setConstraints(FreezeAll);
    body->setVelocity(glm::vec3(0.0f));
  }
  SetShown(mainCamera, false);
  shot = engine().instantiate(animatedCamera, object().position() + shotOffset, object().rotation());
  if (!shot || !mainCamera) {
    lose();
    return;
  }
  shotStarted = engine().time().time;
  scheduleRepeating(watchName, 0.0f, 0.0f, [this] { watchShot(); });
}

void PoliceArrest::watchShot() {
  const SceneObject* camera = mainCamera.get();
  const SceneObject* copy = shot.get();
  const bool handedBack = camera && camera->activeSelf();
  const bool shotOver = !copy || copy->pendingRemoval();
  const bool tooLong = engine().time().time - shotStarted >= longestShot;
  if (handedBack || shotOver || tooLong || !camera) lose();
}

void PoliceArrest::lose() {
  cancelInvoke(watchName);
  Log::Write("Arrested");
  GameManager::GameOver = true;
}

}  // namespace cm
