// Rows and columns of UI objects: a group places its active children side by side inside its own
// rectangle, so children made at run time (the sign-in tiles) line up without positions of their own.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/ui/ui_widgets.h"

namespace cm {

enum class LayoutDirection { Horizontal, Vertical };

template <>
struct EnumNames<LayoutDirection> {
  static const std::vector<std::pair<LayoutDirection, const char*>>& list() {
    static const std::vector<std::pair<LayoutDirection, const char*>> names{
        {LayoutDirection::Horizontal, "Horizontal"}, {LayoutDirection::Vertical, "Vertical"}};
    return names;
  }
};

// Children keep their own size (their rectangle's) and are placed in order along `direction`, with
// `spacing` between them, the row aligned inside the padded rectangle by `childAlignment`. A row longer
// or taller than the room scales every child down alike (their scale), so it always fits.
class LayoutGroup : public Component {
 public:
  static void Describe(TypeBuilder<LayoutGroup>& t);
  LayoutGroup() { wantTicks(TickLateUpdate); }

  LayoutDirection direction = LayoutDirection::Horizontal;
  float spacing = 0.0f;     // [Units: the group's rectangle units]
  glm::vec4 padding{0.0f};  // left, right, top, bottom
  TextAnchor childAlignment = TextAnchor::MiddleCenter;
  bool scaleToFit = true;

  void start() override { arrange(); }
  // After the frame's updates, so children added or shown this frame are placed before it is drawn.
  void lateUpdate() override { arrange(); }
  void arrange();
};

}  // namespace cm
