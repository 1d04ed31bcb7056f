// Frame-time readout in a screen corner, drawn as an immediate-mode label.
#pragma once

#include <array>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class FPSDisplay : public Component {
 public:
  static void Describe(TypeBuilder<FPSDisplay>& t);
  FPSDisplay() { wantTicks(TickUpdate | TickGui); }

  float deltaTime = 0.0f;  // smoothed real seconds per frame

  void update() override;
  void onGui() override;

 private:
  std::array<char, 64> text_{};  // formatted in place, so the readout allocates nothing per frame
};

}  // namespace cm
