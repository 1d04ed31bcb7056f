// The player-centred minimap: the map scrolls under a fixed player icon and turns with the camera, and
// target icons outside the window are pinned to its border so they still point the way.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "minimap/MiniMapProjection.h"
#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/ui/ui_rect.h"

namespace cm {

// Layout it expects: this map image is a child of viewArea, anchored so the world origin sits at its
// anchor reference point; playerIcon and dummyIcon are its children; target icons are children of
// viewArea anchored at its centre, and viewArea's pivot is its centre. The player icon stays at the
// window's centre when viewArea's anchored position is half its size times (iX, iY): a window at the
// parent's lower left corner, or with the invert flags at another corner. A target icon is shown while
// its target is active.
class MiniMapGTA : public Component {
 public:
  static void Describe(TypeBuilder<MiniMapGTA>& t);
  MiniMapGTA() { wantTicks(TickUpdate); }

  Ref<Image> playerIcon;
  Ref<Image> dummyIcon;  // probe: where a target lies on the turned and shifted map
  Ref<SceneObject> player;
  Ref<SceneObject> mainCamera;  // while active the map turns with the main camera
  Ref<RectTransform> viewArea;  // the window the map is seen through; target icons are its children
  Ref<RectTransform> maskRect;  // its mask clips the map
  std::vector<targetObjects> targets;
  glm::vec2 terrainScale{1000.0f};  // world units across the map image: x for world x, y for world z
  bool cirularView = false;         // true: round window, else rectangular
  bool invertX_Axis = false;
  bool invertY_Axis = false;

  void awake() override;
  void start() override;
  void update() override;

 private:
  void playerStep(SceneObject& tracked, RectTransform& icon, RectTransform& view);
  void targetStep(const targetObjects& target, RectTransform& probe, RectTransform& view);
  [[nodiscard]] glm::vec2 mapSize() const;

  Ref<RectTransform> miniMapRect;
  int iX = 1;
  int iY = 1;
};

}  // namespace cm
