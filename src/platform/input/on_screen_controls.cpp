// On-screen buttons and sticks.
#include "platform/input/on_screen_controls.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/input/virtual_input.h"

namespace cm {

void OnScreenControl::onEnable() { VirtualInput::Of(engine()).addControl(*this); }
void OnScreenControl::onDisable() { VirtualInput::Of(engine()).removeControl(*this); }

void OnScreenButton::Describe(TypeBuilder<OnScreenButton>& t) {
  t.field("buttonName", &OnScreenButton::buttonName);
}

void OnScreenButton::pointerDown(glm::vec2) {
  pressed_ = true;
  pressFrame_ = engine().time().frameCount;
}

void OnScreenButton::pointerUp() { pressed_ = false; }

void OnScreenButton::onDisable() {
  // A button hidden under the finger lets go, or its name would stay held for good.
  pressed_ = false;
  OnScreenControl::onDisable();
}

bool OnScreenButton::holds(std::string_view name) const {
  // A tap that goes down and up within one frame still counts for that frame.
  return name == buttonName && (pressed_ || wentDown(name));
}

bool OnScreenButton::wentDown(std::string_view name) const {
  return name == buttonName && pressFrame_ == engine().time().frameCount;
}

void OnScreenStick::Describe(TypeBuilder<OnScreenStick>& t) {
  t.field("horizontalAxis", &OnScreenStick::horizontalAxis)
      .field("verticalAxis", &OnScreenStick::verticalAxis)
      .field("range", &OnScreenStick::range);
}

void OnScreenStick::pointerDown(glm::vec2 at) {
  held_ = true;
  origin_ = at;
  value_ = glm::vec2(0.0f);
}

void OnScreenStick::pointerDrag(glm::vec2 at) {
  if (!held_) return;
  const float travel = std::max(range, 1e-3f);
  glm::vec2 v = (at - origin_) / travel;
  // Round, not square: a diagonal is no faster than straight ahead.
  if (const float length = glm::length(v); length > 1.0f) v /= length;
  value_ = v;
}

void OnScreenStick::pointerUp() {
  held_ = false;
  value_ = glm::vec2(0.0f);
}

void OnScreenStick::onDisable() {
  pointerUp();
  OnScreenControl::onDisable();
}

bool OnScreenStick::axisValue(std::string_view name, float& value) const {
  if (!horizontalAxis.empty() && name == horizontalAxis) {
    value = value_.x;
    return true;
  }
  if (!verticalAxis.empty() && name == verticalAxis) {
    value = value_.y;
    return true;
  }
  return false;
}

}  // namespace cm
