// Both canvases go fully out (invisible, untouchable, letting touches through) so nothing of the HUD
// can be pressed during a shot.
#include "missions/LastKillTarget.h"

#include "platform/core/scene_object.h"
#include "platform/ui/ui_canvas.h"

namespace cm {

namespace {

void ShowCanvas(const Ref<SceneObject>& canvas, bool shown) {
  SceneObject* object = canvas.get();
  if (!object) return;
  if (auto* group = object->getComponent<CanvasGroup>()) {
    group->alpha = shown ? 1.0f : 0.0f;
    group->interactable = shown;
    group->blocksRaycasts = shown;
  }
}

}  // namespace

void LastKillTarget::Describe(TypeBuilder<LastKillTarget>& t) {
  t.field("mainCamera", &LastKillTarget::mainCamera)
      .field("canvas1", &LastKillTarget::canvas1)
      .field("canvas2", &LastKillTarget::canvas2)
      .operation("DeactivateMainCamera", &LastKillTarget::DeactivateMainCamera)
      .operation("ActivateMainCamera", &LastKillTarget::ActivateMainCamera);
}

void LastKillTarget::DeactivateMainCamera() {
  if (SceneObject* camera = mainCamera.get()) camera->setActive(false);
  ShowCanvas(canvas1, false);
  ShowCanvas(canvas2, false);
}

void LastKillTarget::ActivateMainCamera() {
  if (SceneObject* camera = mainCamera.get()) camera->setActive(true);
  ShowCanvas(canvas1, true);
  ShowCanvas(canvas2, true);
}

}  // namespace cm
