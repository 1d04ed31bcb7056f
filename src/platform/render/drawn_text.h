// What the UI pass drew of one text, for checks that texts fit and every glyph has a picture.
#pragma once

#include "platform/core/ref.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_widgets.h"

namespace cm {

// One text as the last frame drew it, in drawn pixels (origin bottom left): what checks of the layout
// read, since it is what the glyph quads covered and not what the scene asked for.
struct DrawnText {
  Ref<const Text> text;   // empty for an immediate-mode label
  int guiLabel = -1;      // else its index among the frame's labels
  UiRect rect;            // the rectangle it was laid out in (its bounds, if turned)
  UiRect drawn;           // the bounds of its glyph quads; size 0 when no glyph has a picture
  float fontSize = 0.0f;  // after shrinking to fit, in the rectangle's units
  int missing = 0;        // glyphs drawn as boxes: in no font of the chain
};

}  // namespace cm
