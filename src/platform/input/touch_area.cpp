// Field tables of the touch-area records, so scene files can set them.
#include "platform/input/touch_area.h"

namespace cm {

void ScreenRect::DescribeRecord(FieldList<ScreenRect>& f) {
  f.field("x", &ScreenRect::x)
      .field("y", &ScreenRect::y)
      .field("width", &ScreenRect::width)
      .field("height", &ScreenRect::height);
}

void TouchScreenVal::DescribeRecord(FieldList<TouchScreenVal>& f) {
  f.field("AreaTouch", &TouchScreenVal::AreaTouch).field("touchId", &TouchScreenVal::touchId);
}

}  // namespace cm
