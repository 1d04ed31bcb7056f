// A screen area that follows one finger: what touch-driven controls keep between frames.
#pragma once

#include "platform/core/fields.h"

namespace cm {

// Screen pixels, origin bottom left.
struct ScreenRect {
  static void DescribeRecord(FieldList<ScreenRect>& f);

  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  [[nodiscard]] bool contains(float px, float py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
  }
};

struct TouchScreenVal {
  static void DescribeRecord(FieldList<TouchScreenVal>& f);

  static constexpr int noFinger = -1;

  ScreenRect AreaTouch;
  int touchId = noFinger;  // the finger being tracked
};

}  // namespace cm
