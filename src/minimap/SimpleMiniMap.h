// The fixed minimap: the map stays put and the player and target icons move over it.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "minimap/MiniMapProjection.h"
#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/ui/ui_rect.h"

namespace cm {

// On the map image; the icons are its children, anchored at the world origin's place on the image.
class SimpleMiniMap : public Component {
 public:
  static void Describe(TypeBuilder<SimpleMiniMap>& t);
  SimpleMiniMap() { wantTicks(TickUpdate); }

  Ref<Image> playerIcon;
  Ref<SceneObject> player;
  std::vector<targetObjects> targets;
  glm::vec2 terrainScale{1000.0f};  // world units across the map image: x for world x, y for world z

  void awake() override;
  void update() override;

 private:
  Ref<RectTransform> miniMapRect;
};

}  // namespace cm
