// The elapsed-time clock: counts game time up from the scene start.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/ui/ui.h"

namespace cm {

// "mm:ss": each part rounded to a whole number and shown with at least two digits (125 s reads 02:05,
// past 99 minutes the minutes take three digits). A negative part reads 00:00.
std::string ClockText(float minutes, float seconds);

class setTimerText : public Component {
 public:
  setTimerText() { wantTicks(TickUpdate); }
  static void Describe(TypeBuilder<setTimerText>& t);

  void start() override;
  void update() override;

 private:
  Ref<Text> label_;
  float timer = 0.0f;
  float minutes = 0.0f;
  float seconds = 0.0f;
};

}  // namespace cm
