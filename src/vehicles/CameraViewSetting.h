// The vehicle camera's settings that a car or bike seat hands the kit.
#pragma once

#include <vector>

#include "platform/core/fields.h"
#include "platform/kits/vehicles/vehicle_seat.h"

namespace cm {

class CameraViewSetting {
 public:
  std::vector<Ref<SceneObject>> cameraViews;
  float distance = 5.0f;
  float height = 1.0f;
  float Angle = 20.0f;
  static void DescribeRecord(FieldList<CameraViewSetting>& f);

  [[nodiscard]] SeatCameraView view() const { return {cameraViews, distance, height, Angle}; }
};

}  // namespace cm
