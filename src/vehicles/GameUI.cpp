// The HUD mode follows the vehicle camera frame by frame and stores nothing; an open big map freezes
// both control panels and the tachometer as they were.
#include "vehicles/GameUI.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/kits/vehicles/vehicle_camera.h"

namespace cm {
namespace {

// Each tick chooses between the driving and the on-foot controls by whether the traffic manager's
// vehicle camera is active, and while driving shows the drive state of that camera's target.
// `update` makes the choice and calls `ShowVehicleUI`, which looks the vehicle up afresh, so a new
// target shows on the next tick. Widgets are checked for null one by one, so a HUD lacking some
// still updates the rest.
const glm::vec4 green{0.0f, 1.0f, 0.0f, 1.0f};
const glm::vec4 red{1.0f, 0.0f, 0.0f, 1.0f};
const glm::vec4 white{1.0f, 1.0f, 1.0f, 1.0f};

// Changes the panel's opacity and its input together while the object itself stays active; a panel
// without a canvas group is passed over.
void SetGroup(const Ref<SceneObject>& panel, float alpha, bool on) {
  SceneObject* object = panel.get();
  CanvasGroup* group = object ? object->getComponent<CanvasGroup>() : nullptr;
  if (!group) return;
  group->alpha = alpha;
  group->interactable = on;
  group->blocksRaycasts = on;
}

// Null without a manager or a camera, which `update` treats as being on foot and `ShowVehicleUI`
// as nothing to show.
VehicleCamera* DrivingCamera() {
  TrafficManager* traffic = TrafficManager::manager.get();
  return traffic ? traffic->vehicleCamera.get() : nullptr;
}

}  // namespace

void GameUI::Panels::DescribeRecord(FieldList<Panels>& f) {
  f.field("tachometer", &Panels::tachometer)
      .field("miniMap", &Panels::miniMap)
      .field("bigMap", &Panels::bigMap)
      .field("vehicleControl", &Panels::vehicleControl)
      .field("playerControl", &Panels::playerControl);
}

void GameUI::MapUI::DescribeRecord(FieldList<MapUI>& f) {
  f.field("playerIcon", &MapUI::playerIcon)
      .field("miniMapView", &MapUI::miniMapView)
      .field("bigMapView", &MapUI::bigMapView)
      .field("mapPlane", &MapUI::mapPlane);
}

void GameUI::VehicleUI::DescribeRecord(FieldList<VehicleUI>& f) {
  f.field("tachometerNeedle", &VehicleUI::tachometerNeedle)
      .field("barShiftGUI", &VehicleUI::barShiftGUI)
      .field("speedText", &VehicleUI::speedText)
      .field("gearText", &VehicleUI::gearText);
}

void GameUI::Describe(TypeBuilder<GameUI>& t) {
  t.field("panels", &GameUI::panels)
      .field("mapUI", &GameUI::mapUI)
      .field("vehicleUI", &GameUI::vehicleUI)
      .operation("ShowVehicleUI", &GameUI::ShowVehicleUI);
}

GameUI::GameUI() { wantTicks(TickUpdate); }

void GameUI::start() {
  // The icon starts at the origin, unrotated (w comes first in the quaternion). The handle is
  // static, so a second GameUI that starts replaces it.
  instPlayerIcon = engine().instantiate(mapUI.playerIcon, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void GameUI::update() {
  if (SceneObject* bigMap = panels.bigMap.get(); bigMap && bigMap->activeInHierarchy()) {
    // With negative sizes -1200 is the lower bound: -1500 becomes -1200, -50 becomes -200, and a
    // positive size also ends at -200.
    if (Camera* view = mapUI.bigMapView.get())
      view->orthographicSize = std::clamp(view->orthographicSize, -1200.0f, -200.0f);
    return;
  }
  VehicleCamera* camera = DrivingCamera();
  if (camera && camera->isActiveAndEnabled()) {
    ShowVehicleUI();
    SetGroup(panels.vehicleControl, 1.0f, true);
    SetGroup(panels.playerControl, 0.0f, false);
  } else {
    SetGroup(panels.vehicleControl, 0.0f, false);
    SetGroup(panels.playerControl, 1.0f, true);
    if (SceneObject* tachometer = panels.tachometer.get()) tachometer->setActive(false);
  }
}

void GameUI::ShowVehicleUI() {
  VehicleCamera* camera = DrivingCamera();
  SceneObject* target = camera ? camera->target.get() : nullptr;
  // Reassigned even when there is no target, so a vehicle driven earlier is not read below.
  AIVehicleComponent = target ? target->getComponent<DriveState>() : nullptr;
  const DriveState* state = AIVehicleComponent.get();
  if (!state) return;
  if (SceneObject* tachometer = panels.tachometer.get(); tachometer && !tachometer->activeSelf())
    tachometer->setActive(true);

  gearst = state->currentGear;
  if (Text* speed = vehicleUI.speedText.get())
    speed->text = std::to_string(static_cast<int>(std::trunc(state->speed)));

  if (Text* gear = vehicleUI.gearText.get()) {
    std::string label;
    glm::vec4 colour = white;
    if (state->automaticGear) {
      // An automatic shows a gear only above speed 1: gear 2 at speed 30 gives a green 2, gear 0
      // at 30 a red R, and either at 0.5 a white N.
      if (gearst >= 1 && state->speed > 1.0f) {
        colour = green;
        label = std::to_string(gearst);
      } else if (state->speed > 1.0f) {
        colour = red;
        label = std::string(1, 'R');
      } else {
        label = std::string(1, 'N');
      }
    } else if (state->neutralGear) {
      // A manual box goes by its flag and gear alone, whatever the speed; gear 0 without the
      // neutral flag reads as reverse.
      label = std::string(1, 'N');
    } else if (gearst != 0) {
      colour = green;
      label = std::to_string(gearst);
    } else {
      colour = red;
      label = std::string(1, 'R');
    }
    gear->color = colour;
    // Moved in whole: g++ 12 misreports copying a short literal into a string here at -O3.
    gear->text = std::move(label);
  }

  // 0 rpm gives -175, 3500 gives 0, and from 5300 up it stays at 90. The sign is turned for the
  // rotation, so rising revs swing the needle from 175 down to -90 degrees about z.
  thisAngle = std::clamp(state->motorRPM / 20.0f - 175.0f, -180.0f, 90.0f);
  if (Image* needle = vehicleUI.tachometerNeedle.get())
    needle->object().setRotation(glm::angleAxis(glm::radians(-thisAngle), glm::vec3(0.0f, 0.0f, 1.0f)));
  if (Image* bar = vehicleUI.barShiftGUI.get())
    bar->object().setLocalScale({state->shiftPower / 100.0f, 1.0f, 1.0f});
}

}  // namespace cm
