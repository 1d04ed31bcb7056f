// Rectangle layout through the parent chain; nothing is cached, so edits show at once.
#include "platform/ui/ui_rect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/ui_canvas.h"

namespace cm {
namespace {

// GLM matrices are column-major, so m[2] is the third column, the offset added to a point whose
// last component is 1.
glm::mat3 Translation(glm::vec2 t) {
  glm::mat3 m(1.0f);
  m[2] = glm::vec3(t, 1.0f);
  return m;
}

// The first two columns are where the x and y axes land: each axis is scaled first and then
// turned, so an uneven scale follows the object's own axes and adds no shear here.
glm::mat3 RotationScale(float angle, glm::vec2 scale) {
  const float c = std::cos(angle), s = std::sin(angle);
  glm::mat3 m(1.0f);
  m[0] = glm::vec3(c * scale.x, s * scale.x, 0.0f);
  m[1] = glm::vec3(-s * scale.y, c * scale.y, 0.0f);
  return m;
}

// Only the turn about the screen normal matters on a flat canvas.
float PlanarAngle(const glm::quat& rotation) {
  // The angle is read from where the x axis lands once its depth is dropped, so tilts out of the
  // canvas plane don't make a rotation of their own.
  const glm::vec3 x = rotation * glm::vec3(1.0f, 0.0f, 0.0f);
  return std::atan2(x.y, x.x);
}

// Ends the parent chain when no root canvas is found: the map stays the identity, so one unit is
// one pixel.
UiPlacement ScreenPlacement(const Engine& engine) {
  UiPlacement p;
  p.local.size = glm::vec2(engine.screenSize);
  return p;
}

// Stretch and fixed size add up: in a parent 200 wide, anchors 0 and 1 with a sizeDelta of -20
// give a width of 180, while equal anchors leave just sizeDelta. The pivot splits the anchor span
// in the same proportion as the rectangle, so changing sizeDelta grows the rectangle around its
// pivot.
UiRect RectIn(const RectTransform& rt, const UiRect& parent) {
  const glm::vec2 anchorSpan = rt.anchorMax - rt.anchorMin;
  const glm::vec2 size = parent.size * anchorSpan + rt.sizeDelta;
  const glm::vec2 reference = parent.min + parent.size * (rt.anchorMin + anchorSpan * rt.pivot);
  const glm::vec2 pivotAt = reference + rt.anchoredPosition;
  return {pivotAt - size * rt.pivot, size};
}

}  // namespace

// Recurses up to the nearest root canvas or the top of the hierarchy, then builds the maps on the
// way back down. A root canvas ends the walk before its own RectTransform or its parents are
// looked at.
UiPlacement PlacementOf(const SceneObject& object) {
  if (const auto* canvas = object.getComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
    const float scale = canvas->scaleFactor();
    UiPlacement p;
    p.toScreen = glm::mat3(1.0f);
    p.toScreen[0][0] = p.toScreen[1][1] = scale;
    // Dividing by the scale makes the canvas fill the screen again once mapped: 1920 pixels at
    // scale 2 become 960 units.
    p.local.size = glm::vec2(object.engine().screenSize) / scale;
    return p;
  }
  UiPlacement parent = object.parent() ? PlacementOf(*object.parent()) : ScreenPlacement(object.engine());
  const auto* rt = object.getComponent<RectTransform>();
  if (!rt) return parent;
  const UiRect inParent = RectIn(*rt, parent.local);
  const glm::vec2 pivotAt = inParent.min + inParent.size * rt->pivot;
  const glm::vec3 scale = object.localScale();
  UiPlacement p;
  // Read right to left: turn and scale about the pivot at 0, 0, move it to its place in the
  // parent, then apply the parent's map. Another order would swing the rectangle around the
  // parent's origin.
  p.toScreen = parent.toScreen * Translation(pivotAt) *
               RotationScale(PlanarAngle(object.localRotation()), glm::vec2(scale.x, scale.y));
  p.local = {-inParent.size * rt->pivot, inParent.size};
  return p;
}

bool PlacementContains(const UiPlacement& placement, glm::vec2 screenPoint) {
  const float det = glm::determinant(placement.toScreen);
  // The absolute value lets mirrored rectangles through, whose determinant is negative but which
  // still have an inverse.
  if (std::abs(det) < minPlacementDeterminant) return false;
  const glm::vec3 local = glm::inverse(placement.toScreen) * glm::vec3(screenPoint, 1.0f);
  // A hair of slack keeps points on a shared edge from falling between two rectangles.
  UiRect r = placement.local;
  // The size grows by twice the shift of the minimum, so both edges move out by 0.001. This is in
  // the rectangle's own units, not pixels.
  r.min -= glm::vec2(1e-3f);
  r.size += glm::vec2(2e-3f);
  return r.contains(glm::vec2(local));
}

UiRect ScreenBounds(const UiPlacement& placement) {
  const UiRect& r = placement.local;
  const glm::vec2 corners[4] = {r.min, {r.max().x, r.min.y}, r.max(), {r.min.x, r.max().y}};
  // Starting from an inside-out box lets the first corner set both limits.
  glm::vec2 lo(INFINITY), hi(-INFINITY);
  for (const auto& c : corners) {
    const glm::vec2 s = glm::vec2(placement.toScreen * glm::vec3(c, 1.0f));
    lo = glm::min(lo, s);
    hi = glm::max(hi, s);
  }
  return {lo, hi - lo};
}

// The point isn't tested against the rectangle, so a point outside it also succeeds and gives
// coordinates beyond its edges.
bool ScreenPointToLocalPoint(const RectTransform& rect, glm::vec2 screenPoint, glm::vec2& local) {
  const UiPlacement placement = PlacementOf(rect.object());
  if (std::abs(glm::determinant(placement.toScreen)) < minPlacementDeterminant) return false;
  local = glm::vec2(glm::inverse(placement.toScreen) * glm::vec3(screenPoint, 1.0f));
  return true;
}

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
  t.field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("pivot", &RectTransform::pivot)
      .field("anchoredPosition", &RectTransform::anchoredPosition)
      .field("sizeDelta", &RectTransform::sizeDelta);
}

UiRect RectTransform::rect() const { return PlacementOf(object()).local; }

UiRect RectTransform::screenRect() const { return ScreenBounds(PlacementOf(object())); }

bool RectTransform::containsScreenPoint(glm::vec2 point) const {
  return PlacementContains(PlacementOf(object()), point);
}

// The input isn't clamped: (0, 0) is the minimum corner, (1, 1) the maximum, and larger values
// land outside.
glm::vec2 RectTransform::screenPoint(glm::vec2 normalized) const {
  const UiPlacement p = PlacementOf(object());
  return glm::vec2(p.toScreen * glm::vec3(p.local.min + p.local.size * normalized, 1.0f));
}

// Stops at the parent's placement, so minima and sizes can be compared directly with the parent's
// own local rectangle.
UiRect RectTransform::rectInParent() const {
  const SceneObject* parent = object().parent();
  const UiPlacement outer = parent ? PlacementOf(*parent) : ScreenPlacement(object().engine());
  return RectIn(*this, outer.local);
}

}  // namespace cm
