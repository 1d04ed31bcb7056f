// Health bars over characters: the main camera's view of a point above them, in the bar's canvas.
#include "combat/HealthBarDisplay.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/media/camera.h"

namespace cm {

namespace {
// None without a main camera.
std::optional<glm::vec2> MainCameraScreenPoint(Engine& engine, glm::vec3 world) {
  Camera* camera = Camera::Main(engine);
  if (!camera) return std::nullopt;
  const glm::vec3 screen = camera->WorldToScreenPoint(world);
  return glm::vec2(screen.x, screen.y);
}
}  // namespace

void HealthBarDisplay::Describe(TypeBuilder<HealthBarDisplay>& t) {
  t.field("healthBar", &HealthBarDisplay::healthBar)
      .operation("HealthBarShow", &HealthBarDisplay::HealthBarShow);
}

void HealthBarDisplay::HealthBarShow(SceneObject* Enemy) {
  RectTransform* bar = healthBar.get();
  if (!Enemy || !bar) return;
  // The raise is along world up, so the height of the bar above the character on screen shrinks
  // with distance.
  const auto screen = MainCameraScreenPoint(engine(), Enemy->position() + glm::vec3(0.0f, 4.0f, 0.0f));
  // Without a main camera the bar keeps its last position.
  if (screen) MoveToScreenPoint(*bar, *screen);
}

void HealthBarDisplay::MoveToScreenPoint(RectTransform& rect, glm::vec2 screenPoint) {
  const SceneObject* parent = rect.object().parent();
  UiPlacement outer;
  if (parent) {
    outer = PlacementOf(*parent);
  } else {
    outer.local.size = glm::vec2(rect.object().engine().screenSize);
  }
  // A determinant near zero means the matrix has no usable inverse, so the bar stays where it was.
  if (std::abs(glm::determinant(outer.toScreen)) < minPlacementDeterminant)
    return;  // parent scaled to nothing
  // The third component of 1 makes the matrix's translation apply to the point.
  const glm::vec2 inParent = glm::vec2(glm::inverse(outer.toScreen) * glm::vec3(screenPoint, 1.0f));
  const glm::vec2 span = rect.anchorMax - rect.anchorMin;
  // Anchors are fractions of the parent. With min (0, 0), size (200, 100) and both anchors at
  // (0.5, 0.5), reference is (100, 50), so a point at (130, 90) gives an anchoredPosition of (30,
  // 40).
  const glm::vec2 reference = outer.local.min + outer.local.size * (rect.anchorMin + span * rect.pivot);
  rect.anchoredPosition = inParent - reference;
}

}  // namespace cm
