// The window's controls: SDL keys, mouse and fingers turned into the key names, pointer, touches and look
// axes the game reads, and when the mouse looks around instead of pointing.
#pragma once

#include <string_view>
#include <vector>

#include <SDL.h>
#include <glm/glm.hpp>

#include "platform/core/input.h"

namespace cm {

// The game's name for a key ("W", "LeftShift", "Escape", "F10"), or empty for a key the game never reads.
[[nodiscard]] std::string_view GameKeyName(SDL_Keycode key);

// How the pointer behaves this frame. A mission asks for a locked pointer every frame so the mouse
// looks around on foot; the lock holds only then: a paused game, a shown panel or popup that wants the
// pointer (FreePointer, the driving controls among them) or a held Left Alt frees and shows it, and a
// scene that does not ask (the menu) has it free. A free pointer is always shown.
struct PointerMode {
  bool relative = false;  // the mouse turns the view, the pointer is hidden and held in the window
  bool shown = true;
};
inline constexpr float pausedTimeScale = 0.01f;  // the pause runs at 1e-5, a cut-scene's slow motion at 0.1
[[nodiscard]] PointerMode ChoosePointerMode(const Input& input, float timeScale, bool freeKeyHeld,
                                            bool panelWantsPointer);

class Controls {
 public:
  static constexpr float lookPerPixel = 0.1f;  // look axis units per pixel of relative mouse motion
  static constexpr int fingerIdBase = 100;     // touches by finger, apart from the mouse pointer

  // One event, at the window's size in pixels (SDL's origin top left, the game's bottom left).
  void handle(const SDL_Event& event, Input& input, glm::ivec2 screen);
  // After the frame's events: look and zoom axes for the motion gathered, the fingers down now.
  void beforeFrame(Input& input);
  // The pointer mode for the next frame; the caller applies it to SDL.
  void setMode(PointerMode mode) { mode_ = mode; }
  [[nodiscard]] bool freeKeyHeld() const { return freeKeyHeld_; }

 private:
  void key(const SDL_KeyboardEvent& event, Input& input);
  void mouseButton(const SDL_MouseButtonEvent& event, Input& input, glm::ivec2 screen);
  void finger(const SDL_TouchFingerEvent& event, glm::ivec2 screen);

  PointerMode mode_;
  glm::vec2 look_{0.0f};
  float wheel_ = 0.0f;
  bool lookSet_ = false, wheelSet_ = false;  // the axes this front end wrote last frame, to put back to 0
  bool freeKeyHeld_ = false;
  std::vector<std::string_view> held_;  // keys and mouse keys down now, by their game names
  std::vector<Touch> fingers_;
};

}  // namespace cm
