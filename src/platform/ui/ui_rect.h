// UI rectangles: anchors and pivot inside the parent rectangle, placed on screen through the canvas scale.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

struct UiRect {
  glm::vec2 min{0.0f};
  glm::vec2 size{0.0f};
  [[nodiscard]] glm::vec2 max() const { return min + size; }
  [[nodiscard]] glm::vec2 center() const { return min + size * 0.5f; }
  [[nodiscard]] float width() const { return size.x; }
  [[nodiscard]] float height() const { return size.y; }
  [[nodiscard]] bool contains(glm::vec2 p) const {
    return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
  }
};

// Where an object's rectangle sits: its rectangle in its own units and the map from those to pixels.
struct UiPlacement {
  glm::mat3 toScreen{1.0f};  // 2D affine, origin bottom left of the screen
  UiRect local;
};

// A placement whose map has a determinant this small is scaled to nothing: it has no usable inverse.
inline constexpr float minPlacementDeterminant = 1e-12f;

class RectTransform : public Component {
 public:
  static void Describe(TypeBuilder<RectTransform>& t);

  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchoredPosition{0.0f};  // pivot offset from the anchor reference point, parent units
  glm::vec2 sizeDelta{100.0f};       // size beyond the distance between the anchors

  // The rectangle around the pivot, in this object's units (the pivot is at 0, 0).
  [[nodiscard]] UiRect rect() const;
  // The axis-aligned box in screen pixels that holds the (maybe rotated) rectangle.
  [[nodiscard]] UiRect screenRect() const;
  [[nodiscard]] bool containsScreenPoint(glm::vec2 point) const;
  // A point of the rectangle in pixels, from normalised rectangle coordinates (0.5, 0.5 is the centre).
  [[nodiscard]] glm::vec2 screenPoint(glm::vec2 normalized = glm::vec2(0.5f)) const;

  // The rectangle in the parent's units, ignoring this object's rotation and scale.
  [[nodiscard]] UiRect rectInParent() const;
  void setAnchors(glm::vec2 both) { anchorMin = anchorMax = both; }
};

// Root canvases span the screen; objects without a rectangle pass their parent's through.
[[nodiscard]] UiPlacement PlacementOf(const SceneObject& object);
[[nodiscard]] bool PlacementContains(const UiPlacement& placement, glm::vec2 screenPoint);
[[nodiscard]] UiRect ScreenBounds(const UiPlacement& placement);
// A screen pixel in the rectangle's own units, the pivot at 0, 0 (screen-space canvases, no camera).
// False, with `local` untouched, when the rectangle is scaled to nothing and has no inverse.
[[nodiscard]] bool ScreenPointToLocalPoint(const RectTransform& rect, glm::vec2 screenPoint, glm::vec2& local);

}  // namespace cm
