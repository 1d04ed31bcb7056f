// The browser has no offscreen context of its own: its page's canvas is the one context there is.
#include "platform/render/offscreen_context.h"

// None is ever made here, so the handles a native context keeps go unused.
#pragma clang diagnostic ignored "-Wunused-private-field"

namespace cm {

std::unique_ptr<OffscreenContext> OffscreenContext::Create(std::string* why, Api) {
  if (why) *why = "the browser draws only into its page's canvas";
  return nullptr;
}

OffscreenContext::~OffscreenContext() = default;

bool OffscreenContext::makeCurrent() { return false; }

}  // namespace cm
