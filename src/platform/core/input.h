// This frame's input: keys that went down, touches, pointer, virtual axes and buttons.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace cm {

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
  int id = 0;
  glm::vec2 position{0.0f};  // pixels, origin bottom left
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // Front ends and scenarios feed these before the frame runs.
  void pressKey(std::string key);  // goes down this frame
  void holdKey(std::string key, bool held);
  void setTouches(std::vector<Touch> touches) { touches_ = std::move(touches); }
  void setPointer(glm::vec2 position) { pointer_ = position; }
  void pointerPress() { pointerDown_ = pointerHeld_ = true; }
  void pointerRelease() {
    pointerUp_ = true;
    pointerHeld_ = false;
  }
  void setAxis(const std::string& name, float value) { axes_[name] = value; }
  void pressButton(std::string name) { buttonsDown_.insert(std::move(name)); }
  void holdButton(const std::string& name, bool held);

  // What components read during the frame.
  [[nodiscard]] bool keyDown(std::string_view key) const;
  [[nodiscard]] bool key(std::string_view key) const;
  [[nodiscard]] const std::vector<Touch>& touches() const { return touches_; }
  [[nodiscard]] glm::vec2 pointer() const { return pointer_; }
  [[nodiscard]] bool pointerDown() const { return pointerDown_; }
  [[nodiscard]] bool pointerUp() const { return pointerUp_; }
  [[nodiscard]] bool pointerHeld() const { return pointerHeld_; }
  [[nodiscard]] float axis(std::string_view name) const;
  [[nodiscard]] bool buttonDown(std::string_view name) const;
  [[nodiscard]] bool button(std::string_view name) const;

  bool cursorVisible = true;
  bool cursorLocked = false;

  // Called by the engine after the frame: "went down" lasts one frame.
  void endFrame();

 private:
  std::set<std::string, std::less<>> keysDown_, keysHeld_, buttonsDown_, buttonsHeld_;
  std::vector<Touch> touches_;
  glm::vec2 pointer_{0.0f};
  bool pointerDown_ = false, pointerUp_ = false, pointerHeld_ = false;
  std::map<std::string, float, std::less<>> axes_;
};

}  // namespace cm
