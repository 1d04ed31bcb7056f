// The virtual input: one answer per name, whichever source speaks for it.
#include "platform/input/virtual_input.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/input/on_screen_controls.h"

namespace cm {

// Merges three kinds of source into one answer per name: values on Input, bound keys and
// registered on-screen controls. The constructor fills the key map, and the queries then scan the
// sources in that order through `engine_`, which Of, processInput and afterFrame set. Until one of
// those has run, the queries answer 0 or false. afterFrame stores whether each button binding was
// held, and buttonDown compares against that in the next frame.
VirtualInput::VirtualInput() {
  bindAxis(Horizontal, {"A", "LeftArrow"}, {"D", "RightArrow"});
  bindAxis(Vertical, {"S", "DownArrow"}, {"W", "UpArrow"});
  bindAxis(LookX, {"J"}, {"L"});
  bindAxis(LookY, {"K"}, {"I"});
  bindAxis(ZoomAxis, {"PageDown"}, {"PageUp"});
  bindAxis(Throttle, {"S", "DownArrow"}, {"W", "UpArrow"});
  bindAxis(Steer, {"A", "LeftArrow"}, {"D", "RightArrow"});
  bindButton(Brake, {"Space"});
  bindButton(EnterVehicle, {"F"});
  bindButton(Aim, {"Q", "Mouse1"});
  bindButton(Fire, {"E", "Mouse0"});
  bindButton(Crouch, {"C"});
  bindButton(Jump, {"Space"});
  bindButton(Run, {"LeftShift"});
}

VirtualInput& VirtualInput::Of(Engine& engine) {
  VirtualInput* system = engine.system<VirtualInput>();
  if (!system) system = &engine.addSystem<VirtualInput>();
  system->engine_ = &engine;
  return *system;
}

void VirtualInput::bindAxis(std::string name, std::vector<std::string> negativeKeys,
                            std::vector<std::string> positiveKeys) {
  // The old binding is erased while `name` is still intact, because the push below moves it away.
  std::erase_if(axes_, [&](const KeyAxis& a) { return a.name == name; });
  axes_.push_back({std::move(name), std::move(negativeKeys), std::move(positiveKeys)});
}

void VirtualInput::bindButton(std::string name, std::vector<std::string> keys) {
  std::erase_if(buttons_, [&](const KeyButton& b) { return b.name == name; });
  buttons_.push_back({std::move(name), std::move(keys), false});
}

// Uses `engine_` untested: button and buttonDown check it first, and afterFrame sets it.
bool VirtualInput::keysHeld(const KeyButton& binding) const {
  const Input& input = engine_->input();
  return std::any_of(binding.keys.begin(), binding.keys.end(),
                     [&](const std::string& k) { return input.key(k); });
}

float VirtualInput::axis(std::string_view name) const {
  if (!engine_) return 0.0f;
  const Input& input = engine_->input();
  float best = input.axis(name);
  auto offer = [&best](float v) {
    // Strictly greater, so a tie keeps the earlier source: -1 on Input stands against +1 from the
    // keys.
    if (std::abs(v) > std::abs(best)) best = v;
  };
  for (const KeyAxis& a : axes_) {
    if (a.name != name) continue;
    // Each side counts once however many of its keys are held: A with LeftArrow gives -1, A with D
    // gives 0.
    float v = 0.0f;
    for (const auto& k : a.negative)
      if (input.key(k)) {
        v -= 1.0f;
        break;
      }
    for (const auto& k : a.positive)
      if (input.key(k)) {
        v += 1.0f;
        break;
      }
    offer(v);
  }
  for (const auto& ref : controls_) {
    float v = 0.0f;
    if (const OnScreenControl* c = ref.get(); c && c->axisValue(name, v)) offer(v);
  }
  return best;
}

bool VirtualInput::button(std::string_view name) const {
  if (!engine_) return false;
  if (engine_->input().button(name)) return true;
  for (const KeyButton& b : buttons_)
    if (b.name == name && keysHeld(b)) return true;
  for (const auto& ref : controls_)
    if (const OnScreenControl* c = ref.get(); c && c->holds(name)) return true;
  return false;
}

bool VirtualInput::buttonDown(std::string_view name) const {
  if (!engine_) return false;
  const Input& input = engine_->input();
  if (input.buttonDown(name)) return true;
  for (const KeyButton& b : buttons_) {
    if (b.name != name) continue;
    // A fresh press of a second key counts even while another key of the binding is held, as
    // Mouse1 does during Q.
    for (const auto& k : b.keys)
      if (input.keyDown(k)) return true;
    // Catches a binding that is held now but was not at the last afterFrame, even when no key
    // reports going down.
    if (!b.heldLastFrame && keysHeld(b)) return true;
  }
  for (const auto& ref : controls_)
    if (const OnScreenControl* c = ref.get(); c && c->wentDown(name)) return true;
  return false;
}

void VirtualInput::addControl(OnScreenControl& control) {
  Ref<OnScreenControl> ref(&control);
  // Joining twice leaves one entry.
  if (std::find(controls_.begin(), controls_.end(), ref) == controls_.end()) controls_.push_back(ref);
}

void VirtualInput::removeControl(OnScreenControl& control) {
  const Ref<OnScreenControl> ref(&control);
  // Entries whose control is gone are swept out on the same pass.
  std::erase_if(controls_, [&](const Ref<OnScreenControl>& r) { return r == ref || r.isNull() || !r.get(); });
}

void VirtualInput::processInput(Engine& engine) { engine_ = &engine; }

void VirtualInput::afterFrame(Engine& engine) {
  engine_ = &engine;
  for (KeyButton& b : buttons_) b.heldLastFrame = keysHeld(b);
}

void VirtualInput::sceneChanged(Engine&) {
  // Controls that outlive the scene change stay registered.
  std::erase_if(controls_, [](const Ref<OnScreenControl>& r) { return !r.get(); });
}

}  // namespace cm
