// The fixed minimap's icons.
#include "minimap/SimpleMiniMap.h"

#include "platform/core/scene_object.h"

namespace cm {
namespace {

// Moves icons over a map that stays still: each update reads the map's size and places the
// player's icon, then the targets' icons. It relies on awake() having found the map's rectangle;
// without one, update() does nothing.
void Place(const Ref<Image>& icon, const SceneObject* tracked, glm::vec2 terrainScale, glm::vec2 mapSize) {
  Image* image = icon.get();
  // An icon whose tracked object is gone stays where it was last placed; it is not hidden.
  if (!image || !tracked) return;
  if (RectTransform* rect = image->object().getComponent<RectTransform>())
    minimap::PlaceIcon(*rect, *tracked, terrainScale, mapSize);
}

}  // namespace

void SimpleMiniMap::Describe(TypeBuilder<SimpleMiniMap>& t) {
  t.field("playerIcon", &SimpleMiniMap::playerIcon)
      .field("player", &SimpleMiniMap::player)
      .field("targets", &SimpleMiniMap::targets)
      .field("terrainScale", &SimpleMiniMap::terrainScale);
}

void SimpleMiniMap::awake() { miniMapRect = object().getComponent<RectTransform>(); }

void SimpleMiniMap::update() {
  const RectTransform* map = miniMapRect.get();
  if (!map) return;
  const glm::vec2 size = map->rect().size;
  Place(playerIcon, player.get(), terrainScale, size);
  for (const targetObjects& target : targets) Place(target.icon, target.transform.get(), terrainScale, size);
}

}  // namespace cm
