// Placing a group's children in a row or a column.
#include "platform/ui/layout_group.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/ui/ui_rect.h"

namespace cm {

// Lays out a group's active children in two passes over the same list. The first fixes each
// child's size and adds up the totals, from which one common scale is chosen; the second walks a
// cursor along the direction and writes positions and scales. Both passes must skip the same
// children, or the totals would not match what is placed.
void LayoutGroup::Describe(TypeBuilder<LayoutGroup>& t) {
  t.field("direction", &LayoutGroup::direction)
      .field("spacing", &LayoutGroup::spacing)
      .field("padding", &LayoutGroup::padding)
      .field("childAlignment", &LayoutGroup::childAlignment)
      .field("scaleToFit", &LayoutGroup::scaleToFit)
      .operation("Arrange", &LayoutGroup::arrange);
}

void LayoutGroup::arrange() {
  const auto* own = object().getComponent<RectTransform>();
  if (!own) return;
  const UiRect area = own->rect();
  // Padding wider than the rectangle leaves a room of zero, not a negative one.
  const glm::vec2 room(std::max(0.0f, area.size.x - padding.x - padding.y),
                       std::max(0.0f, area.size.y - padding.z - padding.w));
  const int along = direction == LayoutDirection::Horizontal ? 0 : 1;
  const int across = 1 - along;

  // Children's own sizes, with their anchors made a point so the size is theirs alone.
  float length = 0.0f, thickest = 0.0f;
  int count = 0;
  for (SceneObject* child : object().children()) {
    auto* rt = child->activeSelf() ? child->getComponent<RectTransform>() : nullptr;
    if (!rt) continue;
    // Read before the anchors collapse: a child stretched across a 400 wide parent with sizeDelta
    // -20 measures 380, which then becomes its sizeDelta. Later runs read 380 again, and as the
    // child's scale is ignored, shrinking does not build up.
    const glm::vec2 size = rt->rectInParent().size;
    rt->anchorMin = rt->anchorMax = glm::vec2(0.0f);
    rt->sizeDelta = size;
    length += size[along];
    thickest = std::max(thickest, size[across]);
    ++count;
  }
  if (count == 0) return;
  length += spacing * static_cast<float>(count - 1);
  float scale = 1.0f;
  if (scaleToFit) {
    if (length > room[along] && length > 0.0f) scale = room[along] / length;
    // Can only shrink further. Length 320 in a room of 160 gives 0.5; thickness 60 then takes 30,
    // and a room of 24 lowers the scale to 0.4.
    if (thickest * scale > room[across] && thickest > 0.0f) scale = room[across] / thickest;
  }

  // Relies on TextAnchor's order, three to a line: MiddleRight is 5, so 5 % 3 = 2 gives 1 and 5 /
  // 3 = 1 gives 0.5.
  const auto anchor = static_cast<int>(childAlignment);
  const float place[2] = {static_cast<float>(anchor % 3) * 0.5f,          // left 0, centre 0.5, right 1
                          1.0f - static_cast<float>(anchor / 3) * 0.5f};  // lower 0, middle 0.5, upper 1
  const glm::vec2 start(padding.x, padding.w);  // the padded room's lower left, from the rectangle's
  float cursor = (room[along] - length * scale) * place[along];
  if (along == 1) cursor = room[1] - cursor;  // a column runs from the top down
  for (SceneObject* child : object().children()) {
    auto* rt = child->activeSelf() ? child->getComponent<RectTransform>() : nullptr;
    if (!rt) continue;
    const glm::vec2 size = rt->sizeDelta * scale;
    glm::vec2 lowerLeft;
    if (along == 0) {
      lowerLeft.x = cursor;
      cursor += size.x + spacing * scale;
    } else {
      cursor -= size.y;
      lowerLeft.y = cursor;
      cursor -= spacing * scale;
    }
    lowerLeft[across] = (room[across] - size[across]) * place[across];
    // The position is the pivot's, so the scaled size times the pivot is added: left padding 10,
    // cursor 20, width 50 and pivot 0.5 give x = 55.
    rt->anchoredPosition = start + lowerLeft + size * rt->pivot;
    const glm::vec3 s = child->localScale();
    // Replaces the child's x and y scale on each run, even when nothing had to shrink; only z is
    // kept.
    child->setLocalScale({scale, scale, s.z});
  }
}

}  // namespace cm
