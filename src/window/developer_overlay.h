// The developer overlay (F1): frame time, the logic and drawing split, draw calls and the scene's name,
// drawn with Dear ImGui over the game.
#pragma once

#include <SDL.h>

namespace cm {

class Engine;
struct WindowTimes;

class DeveloperOverlay {
 public:
  // `es`: the context is GL ES 3.0 (the browser's WebGL2), whose shaders take another version line.
  DeveloperOverlay(SDL_Window* window, void* glContext, bool es = false);
  ~DeveloperOverlay();
  DeveloperOverlay(const DeveloperOverlay&) = delete;
  DeveloperOverlay& operator=(const DeveloperOverlay&) = delete;

  // True when the overlay used the event (F1, or a click on its panel while shown).
  bool handle(const SDL_Event& event);
  void draw(Engine& engine, const WindowTimes& stats);
  [[nodiscard]] bool shown() const { return shown_; }
  void setShown(bool shown) { shown_ = shown; }

 private:
  bool shown_ = false;
};

}  // namespace cm
