// Game time, so the clock stands still while the game is paused.
#include "flow/setTimerText.h"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/core/engine.h"

namespace cm {

namespace {
std::string TwoDigits(float value) {
  if (!std::isfinite(value)) value = 0.0f;
  return fmt::format("{:02}", std::llround(static_cast<double>(value)));
}
}  // namespace

std::string ClockText(float minutes, float seconds) {
  // A countdown's last decrement can take it below zero; a clock has no negative time.
  if (minutes < 0.0f || seconds < 0.0f) return "00:00";
  return TwoDigits(minutes) + ":" + TwoDigits(seconds);
}

void setTimerText::Describe(TypeBuilder<setTimerText>&) {}

void setTimerText::start() {
  label_ = object().getComponent<Text>();
  timer = 0.0f;
}

void setTimerText::update() {
  timer += engine().time().deltaTime;
  minutes = std::floor(timer / 60.0f);
  seconds = std::fmod(timer, 60.0f);
  if (Text* label = label_.get()) label->text = ClockText(minutes, std::floor(seconds));
}

}  // namespace cm
