// Touch controls drawn on a canvas that feed the virtual input: buttons and sticks (or look pads).
#pragma once

#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

// A control on a UI object: the UI system hands it the finger (or pointer) that went down on its graphic
// until that finger lifts. It feeds the virtual input while it is enabled and its object active.
class OnScreenControl : public Component {
 public:
  void onEnable() override;
  void onDisable() override;

  // Screen pixels, origin bottom left.
  virtual void pointerDown(glm::vec2 at) = 0;
  virtual void pointerDrag(glm::vec2 /*at*/) {}
  virtual void pointerUp() = 0;

  // What the control says about a name; false when it does not feed that name.
  [[nodiscard]] virtual bool axisValue(std::string_view /*name*/, float& /*value*/) const { return false; }
  [[nodiscard]] virtual bool holds(std::string_view /*name*/) const { return false; }
  [[nodiscard]] virtual bool wentDown(std::string_view /*name*/) const { return false; }
};

class OnScreenButton : public OnScreenControl {
 public:
  static void Describe(TypeBuilder<OnScreenButton>& t);

  std::string buttonName;  // the virtual button it holds while pressed

  void pointerDown(glm::vec2 at) override;
  void pointerUp() override;
  void onDisable() override;
  [[nodiscard]] bool holds(std::string_view name) const override;
  [[nodiscard]] bool wentDown(std::string_view name) const override;
  [[nodiscard]] bool pressed() const { return pressed_; }

 private:
  bool pressed_ = false;
  long pressFrame_ = -1;
};

// Deflection from where the finger went down, per axis in -1 .. 1; back to rest when it lifts. With
// empty axis names it feeds nothing on that axis.
class OnScreenStick : public OnScreenControl {
 public:
  static void Describe(TypeBuilder<OnScreenStick>& t);

  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  float range = 100.0f;  // pixels of travel for full deflection, > 0

  void pointerDown(glm::vec2 at) override;
  void pointerDrag(glm::vec2 at) override;
  void pointerUp() override;
  void onDisable() override;
  [[nodiscard]] bool axisValue(std::string_view name, float& value) const override;
  [[nodiscard]] glm::vec2 value() const { return value_; }

 private:
  bool held_ = false;
  glm::vec2 origin_{0.0f};
  glm::vec2 value_{0.0f};
};

}  // namespace cm
