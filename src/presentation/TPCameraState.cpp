// The camera state's field table for scene data.
#include "presentation/TPCameraState.h"

namespace cm {

void TPCameraState::DescribeRecord(FieldList<TPCameraState>& f) {
  f.field("Name", &TPCameraState::Name)
      .field("forward", &TPCameraState::forward)
      .field("right", &TPCameraState::right)
      .field("defaultDistance", &TPCameraState::defaultDistance)
      .field("maxDistance", &TPCameraState::maxDistance)
      .field("minDistance", &TPCameraState::minDistance)
      .field("height", &TPCameraState::height)
      .field("smoothFollow", &TPCameraState::smoothFollow)
      .field("yMinLimit", &TPCameraState::yMinLimit)
      .field("yMaxLimit", &TPCameraState::yMaxLimit)
      .field("xMinLimit", &TPCameraState::xMinLimit)
      .field("xMaxLimit", &TPCameraState::xMaxLimit)
      .field("cullingHeight", &TPCameraState::cullingHeight)
      .field("cullingMinDist", &TPCameraState::cullingMinDist)
      .field("useZoom", &TPCameraState::useZoom)
      .field("fixedAngle", &TPCameraState::fixedAngle)
      .field("cameraMode", &TPCameraState::cameraMode);
}

}  // namespace cm
