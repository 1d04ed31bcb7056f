// A GL 3.3 core context with no window and no display: EGL on Mesa, surfaceless where it can be.
#pragma once

#include <memory>
#include <string>

namespace cm {

// Draws only into framebuffers it makes itself (the renderer's targets); there is no default one.
class OffscreenContext {
 public:
  // Null, with the reason in `why`, when this machine has no EGL display or no GL 3.3 core driver.
  [[nodiscard]] static std::unique_ptr<OffscreenContext> Create(std::string* why = nullptr);
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  // Makes this the calling thread's current context again (another context may have taken over).
  bool makeCurrent();
  // The driver's own description, e.g. for the benchmark's context line.
  [[nodiscard]] const std::string& description() const { return description_; }

 private:
  OffscreenContext() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
  void* surface_ = nullptr;  // a 1x1 pbuffer only where surfaceless contexts are missing
  std::string description_;
};

}  // namespace cm
