// The label shows the time before this frame's decrement, and the mission is lost at one second left,
// so the last label before game over reads 00:01.
#include "flow/Timer.h"

#include <cmath>

#include "flow/GameManager.h"
#include "flow/setTimerText.h"
#include "platform/core/engine.h"

namespace cm {

void Timer::Describe(TypeBuilder<Timer>& t) {
  t.field("LevelTime", &Timer::LevelTime).operation("StartTimer", &Timer::StartTimer);
}

void Timer::awake() {
  label_ = object().getComponent<Text>();
  start = true;
  min = sec = 0.0f;
  OneTime = true;
  timer = LevelTime;
}

void Timer::update() {
  min = timer / 60.0f;
  sec = std::fmod(timer, 60.0f);
  if (Text* label = label_.get()) label->text = ClockText(std::floor(min), std::floor(sec));
  if (!OneTime) return;
  if (start) timer -= engine().time().deltaTime;
  if (timer <= 1.0f) {
    GameManager::GameOver = true;
    OneTime = false;
  }
}

void Timer::StartTimer() { start = true; }

}  // namespace cm
