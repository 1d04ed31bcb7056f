// The window front end: an SDL2 window with an OpenGL 3.3 context around the shared frame loop, with the
// player's controls, sound, screen captures and the developer overlay.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/runner.h"
#include "window/controls.h"
#include "window/frame_times.h"

struct SDL_Window;

namespace cm {

class DeveloperOverlay;
class Renderer;
class SoundOutput;

struct WindowSettings {
  glm::ivec2 size{1280, 720};
  bool fixedFrames = false;  // a scenario run keeps the fixed frame time, so it ends as it would headless
  bool paced = false;        // and waits out each fixed frame in real time, for a program playing along
  std::string assetsDirectory;
  std::string programPath;  // where the bundled font is looked for
  bool developer = false;   // --dev: the overlay up from the start, the frame-time readout always
  // A page's canvas: a GL ES 3.0 context (WebGL2), paced by the page's animation frames.
  bool browser = false;
  std::vector<ScreenshotRequest> screenshots;  // --screenshot-at, drawn from the window's own frames
};

class WindowFrontEnd final : public FrontEnd {
 public:
  explicit WindowFrontEnd(WindowSettings settings);
  ~WindowFrontEnd() override;
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

  bool open(Engine& engine) override;
  void beforeFrame(Engine& engine) override;
  void afterFrame(Engine& engine, double seconds) override;
  [[nodiscard]] bool closed() const override { return closed_; }
  [[nodiscard]] double frameSeconds(double fixedSeconds) override;
  [[nodiscard]] bool runsUntilClosed() const override { return true; }

  // Logic and drawing times of the run so far, and of the scene showing now since it came in.
  [[nodiscard]] const WindowTimes& stats() const { return stats_; }
  [[nodiscard]] const WindowTimes& sceneStats() const { return sceneStats_; }
  [[nodiscard]] const std::string& sceneName() const { return sceneName_; }
  // The --screenshot-at pictures the run ended before, or could not write.
  [[nodiscard]] std::vector<ScreenshotRequest> missingScreenshots() const;

 private:
  using Clock = std::chrono::steady_clock;

  void draw(Engine& engine);
  void fulfilCaptures(Engine& engine);
  void applyPointerMode(Engine& engine);
  void takeScreenshots(Engine& engine, double seconds);

  WindowSettings settings_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool closed_ = false;
  Controls controls_;
  PointerMode appliedMode_;
  std::unique_ptr<SoundOutput> sound_;
  std::unique_ptr<DeveloperOverlay> overlay_;
  std::unique_ptr<Renderer> renderer_;
  WindowTimes stats_;
  WindowTimes sceneStats_;
  std::string sceneName_;
  Clock::time_point lastFrame_{};
  Clock::time_point logicStart_{};
  Clock::time_point previousEnd_{};
  bool started_ = false;
  std::vector<bool> screenshotsWritten_;
  std::size_t nextScreenshot_ = 0;
};

// The window for a run's options: its size, fixed frames with a scenario, the shipped sounds.
[[nodiscard]] WindowSettings WindowSettingsFor(const RunOptions& options, const std::string& programPath);

// The fixed, headless-equal frames with a scenario, else real time; exit status as headless. Opens the
// window or says why it cannot and returns ExitBadInput.
int RunWindow(const RunOptions& options, const std::string& programPath);

}  // namespace cm
