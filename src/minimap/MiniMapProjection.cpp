// The minimaps' projection and icon placement.
#include "minimap/MiniMapProjection.h"

#include "platform/core/rotation_math.h"
#include "platform/core/scene_object.h"
#include "platform/ui/ui_rect.h"

namespace cm {

// Turns world positions into places on a map image and world yaw into icon rotation; both minimaps
// go through PlaceIcon, which joins the two.
void targetObjects::DescribeRecord(FieldList<targetObjects>& f) {
  f.field("transform", &targetObjects::transform).field("icon", &targetObjects::icon);
}

namespace minimap {

glm::vec2 Project(glm::vec3 world, glm::vec2 terrainScale, glm::vec2 mapSize) {
  // With a scale of 1000 and a map 200 wide, world x 250 lands at 50. Neither scale may be zero.
  return {world.x / terrainScale.x * mapSize.x, world.z / terrainScale.y * mapSize.y};
}

float Yaw(const SceneObject& object) { return EulerAngles(object.rotation()).y; }

void PlaceIcon(RectTransform& icon, const SceneObject& tracked, glm::vec2 terrainScale, glm::vec2 mapSize) {
  icon.anchoredPosition = Project(tracked.position(), terrainScale, mapSize);
  // On the turning map the parent's positive camera yaw cancels this when the object faces the
  // camera's way.
  icon.object().setLocalRotation(FromEuler({0.0f, 0.0f, -Yaw(tracked)}));
}

}  // namespace minimap
}  // namespace cm
