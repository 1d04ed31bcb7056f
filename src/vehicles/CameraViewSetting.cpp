// Field table of the vehicle camera's settings.
#include "vehicles/CameraViewSetting.h"

namespace cm {

void CameraViewSetting::DescribeRecord(FieldList<CameraViewSetting>& f) {
  f.field("cameraViews", &CameraViewSetting::cameraViews)
      .field("distance", &CameraViewSetting::distance)
      .field("height", &CameraViewSetting::height)
      .field("Angle", &CameraViewSetting::Angle);
}

}  // namespace cm
