// A second client of a virtual display that plays the game as a person would: it finds the game's window,
// moves and clicks the pointer and presses keys through XTest, and reads the screen back. Kept apart
// from the tests, since X's headers define names (None, Bool) the game's headers use.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace cm {

struct Screenshot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // A pixel by game coordinates: origin bottom left, as the UI places things; 0 to 1.
  [[nodiscard]] glm::vec3 at(glm::vec2 p) const;
};

class XPlayer {
 public:
  XPlayer(const std::string& display, glm::ivec2 windowSize);
  ~XPlayer();
  XPlayer(const XPlayer&) = delete;
  XPlayer& operator=(const XPlayer&) = delete;

  // Connected, with the XTest extension.
  [[nodiscard]] bool connected() const;
  // Waits for the window titled so, of the size given, to be mapped; false if it never is.
  bool findWindow(const std::string& title, double seconds);
  // A plain left click at a point of the game's screen (origin bottom left).
  void click(glm::vec2 at);
  // A key pressed and let go, by its X name ("Escape").
  void key(const std::string& name);
  // Whether another client holds the pointer: then a grab of ours fails.
  [[nodiscard]] bool pointerHeldByAnother();
  // The window's picture, also written as a PNG.
  Screenshot grab(const std::filesystem::path& png);

 private:
  struct Session;
  std::unique_ptr<Session> x_;
};

}  // namespace cm
