// A UI mask: while enabled, what lies under its object is drawn only inside its rectangle.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

// Clipping is the drawing front end's work; touches are not clipped by it.
class Mask : public Component {
 public:
  static void Describe(TypeBuilder<Mask>& t) { t.field("showMaskGraphic", &Mask::showMaskGraphic); }

  bool showMaskGraphic = true;  // false: the mask's own image clips without being drawn
};

}  // namespace cm
