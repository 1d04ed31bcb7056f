// What both minimaps share: the target entry, the world-to-map projection and the icons' heading.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/fields.h"
#include "platform/core/ref.h"
#include "platform/ui/ui_widgets.h"

namespace cm {

class SceneObject;
class RectTransform;

// One tracked object and the marker that shows it on the map.
struct targetObjects {
  Ref<SceneObject> transform;
  Ref<Image> icon;

  static void DescribeRecord(FieldList<targetObjects>& f);
};

namespace minimap {

// The world's horizontal plane onto the map image: the origin at the image's reference point, terrainScale
// world units across the whole image (x for world x, y for world z). The height is ignored.
[[nodiscard]] glm::vec2 Project(glm::vec3 world, glm::vec2 terrainScale, glm::vec2 mapSize);

// The icon at the tracked object's projected place, turned to show its heading.
void PlaceIcon(RectTransform& icon, const SceneObject& tracked, glm::vec2 terrainScale, glm::vec2 mapSize);

// The object's world yaw in degrees.
[[nodiscard]] float Yaw(const SceneObject& object);

}  // namespace minimap
}  // namespace cm
