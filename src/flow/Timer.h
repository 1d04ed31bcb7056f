// The mission countdown: shows the time left and loses the mission when one second is left.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/ui/ui.h"

namespace cm {

class Timer : public Component {
 public:
  Timer() { wantTicks(TickUpdate); }
  static void Describe(TypeBuilder<Timer>& t);

  float LevelTime = 0.0f;  // seconds allowed

  // Shared by every countdown: they run while it is up. Nothing lowers it.
  static inline bool start = false;

  // The countdown's scene start; named so because the shared flag above owns the name "start".
  void awake() override;
  void update() override;

  void StartTimer();

 private:
  Ref<Text> label_;
  float timer = 0.0f;
  float min = 0.0f;
  float sec = 0.0f;
  bool OneTime = false;
};

}  // namespace cm
