// Reading the live scene for scenario steps.
#include "app/inspect.h"

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace cm {

std::optional<glm::vec2> UiCenterOf(SceneObject& object) {
  RectTransform* rect = object.getComponent<RectTransform>();
  if (!rect) return std::nullopt;
  return rect->screenPoint();
}

std::string DescribeUiHit(Engine& engine, glm::vec2 point) {
  if (Button* button = ButtonAt(engine, point)) return button->object().path();
  if (Graphic* graphic = RaycastUi(engine, point)) return graphic->object().path();
  return {};
}

std::optional<std::string> UiTextOf(SceneObject& object) {
  if (Text* label = object.getComponent<Text>()) return label->text;
  return std::nullopt;
}

}  // namespace cm
