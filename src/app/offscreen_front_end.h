// The headless run's drawing, only when pictures are asked for: an offscreen context, the renderer,
// the --screenshot-at pictures at their times and the captures the game itself asks for.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/runner.h"

namespace cm {

class OffscreenContext;
class Renderer;

class OffscreenFrontEnd final : public FrontEnd {
 public:
  OffscreenFrontEnd(std::vector<ScreenshotRequest> screenshots, std::string programPath);
  ~OffscreenFrontEnd() override;

  // Makes the context and the renderer; false, with the reason on stderr, when this machine cannot draw.
  bool open(Engine& engine) override;
  // Draws once for every picture that is due after this frame, and fulfils the game's captures.
  void afterFrame(Engine& engine, double seconds) override;

  // Asked for and never written: the run ended first, or the file could not be written.
  [[nodiscard]] std::vector<ScreenshotRequest> missing() const;

 private:
  std::vector<ScreenshotRequest> screenshots_;  // by time
  std::vector<bool> written_;
  std::size_t next_ = 0;
  std::string programPath_;
  std::unique_ptr<OffscreenContext> context_;
  std::unique_ptr<Renderer> renderer_;
};

}  // namespace cm
