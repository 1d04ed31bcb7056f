// Drives a scrolling material through its "_EnvTimer" property.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class SetScrollSpeed : public Component {
 public:
  static void Describe(TypeBuilder<SetScrollSpeed>& t);
  SetScrollSpeed() { wantTicks(TickUpdate); }

  float speed = 0.0f;  // timer units per game second
  bool flipDirection = false;
  float timer = 0.0f;

  void update() override;
};

}  // namespace cm
