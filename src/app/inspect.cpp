// Reading the live scene for scenario steps.
#include "app/inspect.h"

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace cm {

// Each query reads the objects as they stand at the call, and an empty result means there is
// nothing to report, so from the cover check it is the good answer.
std::optional<glm::vec2> UiCenterOf(SceneObject& object) {
  RectTransform* rect = object.getComponent<RectTransform>();
  if (!rect) return std::nullopt;
  return rect->screenPoint();
}

std::optional<std::string> WhatCovers(Engine& engine, glm::vec2 point, const SceneObject* target) {
  Graphic* hit = RaycastUi(engine, point);
  if (!hit) {
    if (!target) return std::nullopt;
    return std::string("nothing");
  }
  const SceneObject& landed = hit->object();
  if (target && (&landed == target || landed.isChildOf(*target))) return std::nullopt;
  std::string what = landed.path();
  // When the button at the point is a different object from the graphic hit, both paths are
  // reported, as for a label inside a button.
  if (Button* button = ButtonAt(engine, point); button && &button->object() != &landed)
    what += " (a part of " + button->object().path() + ")";
  return what;
}

std::optional<std::string> UiTextOf(SceneObject& object) {
  if (Text* label = object.getComponent<Text>()) return label->text;
  return std::nullopt;
}

}  // namespace cm
