// Per-frame input state.
#include "platform/core/input.h"

namespace cm {

void Input::pressKey(std::string key) {
  // Copied here first, since the next line moves the string away.
  keysHeld_.insert(key);
  keysDown_.insert(std::move(key));
}

void Input::holdKey(std::string key, bool held) {
  if (held)
    keysHeld_.insert(std::move(key));
  else
    keysHeld_.erase(key);
}

void Input::holdButton(const std::string& name, bool held) {
  if (held)
    buttonsHeld_.insert(name);
  else
    buttonsHeld_.erase(name);
}

// The sets compare with std::less<>, so a string_view is looked up without building a string.
bool Input::keyDown(std::string_view key) const { return keysDown_.find(key) != keysDown_.end(); }
bool Input::key(std::string_view key) const { return keysHeld_.find(key) != keysHeld_.end(); }

float Input::axis(std::string_view name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second;
}

bool Input::buttonDown(std::string_view name) const { return buttonsDown_.find(name) != buttonsDown_.end(); }
// pressButton fills only buttonsDown_, so the second test makes a one-frame press count as held
// too.
bool Input::button(std::string_view name) const {
  return buttonsHeld_.find(name) != buttonsHeld_.end() || buttonDown(name);
}

void Input::endFrame() {
  // A key pressed for one frame only is released again; held keys stay until released.
  for (const auto& k : keysDown_) keysHeld_.erase(k);
  // Cleared only after the loop above has read it.
  keysDown_.clear();
  buttonsDown_.clear();
  // pointerHeld_ is left alone; it lasts until pointerRelease.
  pointerDown_ = pointerUp_ = false;
  // Ended touches go before the phase reset below, which would otherwise turn them Stationary and
  // keep them.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
  for (auto& t : touches_) t.phase = TouchPhase::Stationary;
}

}  // namespace cm
