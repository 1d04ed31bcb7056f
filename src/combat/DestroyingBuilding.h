// One explosive barrel of the set round the target building: the third barrel shot blows the building
// up, plays the demolition shot and takes every barrel away.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"

namespace cm {

class DestroyingBuilding : public Component {
 public:
  DestroyingBuilding() { wantTicks(TickUpdate); }
  static void Describe(TypeBuilder<DestroyingBuilding>& t);

  Ref<SceneObject> blast;                // this barrel's explosion, hidden at start
  Ref<SceneObject> thisArrow;            // the marker pointing at this barrel
  Ref<SceneObject> buildingHealthImage;  // hidden at start
  Ref<SceneObject> buildingDestroyed;    // hidden at start
  Ref<SceneObject> mainCamera;           // the gameplay camera
  Ref<SceneObject> canvas1;              // the HUD canvases (canvas groups), faded out for the shot
  Ref<SceneObject> canvas2;
  TemplateRef animatedCamera;       // films the blast
  Ref<SceneObject> buildingActive;  // the intact building, with ClickOrTapToExplode

  // Barrels blown so far in the scene; reset by any barrel's start.
  static inline int counter = 0;

  void start() override;
  void update() override;

  // One shot on the barrel.
  void DestroyBarrels();

 private:
  void blowBuilding();

  Ref<SceneObject> player;
  bool oneTime = false;
};

}  // namespace cm
