// Both canvases go fully out (invisible, untouchable, letting touches through) so nothing of the HUD
// can be pressed during a shot.
#include "missions/LastKillTarget.h"

#include "missions/MissionObjects.h"

namespace cm {

void LastKillTarget::Describe(TypeBuilder<LastKillTarget>& t) {
  t.field("mainCamera", &LastKillTarget::mainCamera)
      .field("canvas1", &LastKillTarget::canvas1)
      .field("canvas2", &LastKillTarget::canvas2)
      .operation("DeactivateMainCamera", &LastKillTarget::DeactivateMainCamera)
      .operation("ActivateMainCamera", &LastKillTarget::ActivateMainCamera);
}

void LastKillTarget::DeactivateMainCamera() {
  SetShown(mainCamera, false);
  SetCanvasShown(canvas1, false);
  SetCanvasShown(canvas2, false);
}

void LastKillTarget::ActivateMainCamera() {
  SetShown(mainCamera, true);
  SetCanvasShown(canvas1, true);
  SetCanvasShown(canvas2, true);
}

}  // namespace cm
