// Places a health bar over a character on screen.
#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/ui/ui.h"

namespace cm {

class HealthBarDisplay : public Component {
 public:
  static void Describe(TypeBuilder<HealthBarDisplay>& t);

  Ref<RectTransform> healthBar;

  // Moves healthBar to where Enemy, raised by four units, appears through the main camera.
  void HealthBarShow(SceneObject* Enemy);

  // Sets the rectangle's position so its pivot lands on that screen pixel (origin bottom left).
  static void MoveToScreenPoint(RectTransform& rect, glm::vec2 screenPoint);
};

}  // namespace cm
