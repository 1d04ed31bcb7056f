// A GL context with no window and no display: EGL on Mesa, surfaceless where it can be. Desktop GL 3.3
// core by default; a GLES 3.0 one shows what a phone's browser (WebGL2) will make of the renderer.
#pragma once

#include <memory>
#include <string>

namespace cm {

// Draws only into framebuffers it makes itself (the renderer's targets); there is no default one.
class OffscreenContext {
 public:
  enum class Api { DesktopCore33, Es30 };
  // Null, with the reason in `why`, when this machine has no EGL display or no driver for that API.
  [[nodiscard]] static std::unique_ptr<OffscreenContext> Create(std::string* why = nullptr,
                                                                Api api = Api::DesktopCore33);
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
  Api api_ = Api::DesktopCore33;
  std::string description_;
};

}  // namespace cm
