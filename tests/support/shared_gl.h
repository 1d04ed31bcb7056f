// One offscreen GL context and renderer for a whole test program: making them costs a driver start-up
// each. Tests skip, saying why, where no EGL display can be had.
#pragma once

#include <memory>
#include <string>

#include "platform/render/offscreen_context.h"
#include "platform/render/renderer.h"

namespace cm {

struct Gl {
  std::unique_ptr<OffscreenContext> context;
  std::unique_ptr<Renderer> renderer;
  std::string why;
};

inline Gl& SharedGl() {
  static Gl gl = [] {
    Gl made;
    made.context = OffscreenContext::Create(&made.why);
    if (made.context) made.renderer = std::make_unique<Renderer>();
    return made;
  }();
  return gl;
}

}  // namespace cm
