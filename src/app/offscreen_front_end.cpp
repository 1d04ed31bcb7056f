// Offscreen pictures of a headless run.
#include "app/offscreen_front_end.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/offscreen_context.h"
#include "platform/render/renderer.h"

namespace cm {

// Writes the requested pictures during a run without a window: open makes the context and then the
// renderer, and afterFrame captures whatever has come due. A cursor into the time-sorted requests
// and a parallel list of success flags carry the progress, and requests whose flag is still false
// are returned as missing.
OffscreenFrontEnd::OffscreenFrontEnd(std::vector<ScreenshotRequest> screenshots, std::string programPath)
    : screenshots_(std::move(screenshots)), programPath_(std::move(programPath)) {
  // The cursor in afterFrame stops at the first request not yet due, so an unsorted list would
  // hold back earlier pictures. Requests for the same time keep their given order.
  std::stable_sort(
      screenshots_.begin(), screenshots_.end(),
      [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.seconds < b.seconds; });
  written_.assign(screenshots_.size(), false);
}

// The renderer's GL objects go while the context is still current.
OffscreenFrontEnd::~OffscreenFrontEnd() {
  if (context_) context_->makeCurrent();
  renderer_.reset();
}

bool OffscreenFrontEnd::open(Engine&) {
  std::string why;
  context_ = OffscreenContext::Create(&why);
  if (!context_) {
    std::cerr << "--screenshot-at: cannot draw offscreen here: " << why << "\n";
    return false;
  }
  try {
    RendererSettings settings;
    settings.fontFiles = BundledFontFiles(programPath_);
    renderer_ = std::make_unique<Renderer>(settings);
  } catch (const std::exception& e) {
    std::cerr << "--screenshot-at: cannot draw offscreen here: " << e.what() << "\n";
    return false;
  }
  Log::Write("Drawing offscreen with " + context_->description());
  return true;
}

void OffscreenFrontEnd::afterFrame(Engine& engine, double seconds) {
  // Uses the renderer unchecked, so open must have returned true before the first frame.
  FulfilCaptures(*renderer_, engine);
  // The frame that reaches a picture's time is the one it shows; a small slack absorbs the sum of frame
  // times.
  while (next_ < screenshots_.size() && screenshots_[next_].seconds <= seconds + 1e-9) {
    const ScreenshotRequest& shot = screenshots_[next_];
    written_[next_] = renderer_->capture(engine, shot.path, 1);
    if (written_[next_]) Log::Write("Screenshot " + shot.path + " written");
    // Moves on after a failed capture too: each picture is tried once, and a failure stays in
    // missing().
    ++next_;
  }
}

std::vector<ScreenshotRequest> OffscreenFrontEnd::missing() const {
  std::vector<ScreenshotRequest> out;
  for (std::size_t i = 0; i < screenshots_.size(); ++i)
    if (!written_[i]) out.push_back(screenshots_[i]);
  return out;
}

}  // namespace cm
