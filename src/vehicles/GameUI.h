// The mission HUD's driving side: touch controls for driving or on foot, and while the player drives the
// speed, gear, tachometer needle and shift bar of the vehicle.
#pragma once

#include "platform/media/camera.h"
#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"
#include "platform/ui/ui.h"

namespace cm {

class DriveState;

class GameUI : public Component {
 public:
  static void Describe(TypeBuilder<GameUI>& t);
  GameUI();

  struct Panels {
    Ref<SceneObject> tachometer;
    Ref<SceneObject> miniMap;
    Ref<SceneObject> bigMap;
    Ref<SceneObject> vehicleControl;  // carries a canvas group
    Ref<SceneObject> playerControl;   // carries a canvas group
    static void DescribeRecord(FieldList<Panels>& f);
  };
  struct MapUI {
    TemplateRef playerIcon;
    Ref<Camera> miniMapView;
    Ref<Camera> bigMapView;  // works with negative orthographic sizes
    Ref<SceneObject> mapPlane;
    static void DescribeRecord(FieldList<MapUI>& f);
  };
  struct VehicleUI {
    Ref<Image> tachometerNeedle;
    Ref<Image> barShiftGUI;
    Ref<Text> speedText;
    Ref<Text> gearText;
    static void DescribeRecord(FieldList<VehicleUI>& f);
  };

  // The player icon made when the scene starts.
  static inline Ref<SceneObject> instPlayerIcon;

  Panels panels;
  MapUI mapUI;
  VehicleUI vehicleUI;

  // One refresh of the vehicle HUD from the driven vehicle's drive state.
  void ShowVehicleUI();

  void start() override;
  void update() override;

 private:
  int gearst = 0;
  float thisAngle = 0.0f;
  Ref<DriveState> AIVehicleComponent;
};

}  // namespace cm
