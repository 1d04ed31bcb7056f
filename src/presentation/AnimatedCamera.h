// A slow-motion shot whose movement is its own animation; after 3 s of game time play comes back.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class AnimatedCamera : public Component {
 public:
  static void Describe(TypeBuilder<AnimatedCamera>& t);

  AnimatedCamera() { wantTicks(TickUpdate); }

  void start() override;
  void update() override;
  void onDestroy() override;
  void GoBackToOriginalCamera();

 private:
  bool handedBack_ = false;
};

}  // namespace cm
