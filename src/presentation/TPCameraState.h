// One named framing of the third-person camera: where it sits, how far, how high, within which angles.
#pragma once

#include <string>

#include <glm/vec2.hpp>

#include "platform/core/fields.h"
#include "presentation/TPCameraMode.h"

namespace cm {

struct TPCameraState {
  explicit TPCameraState(std::string name = {}) : Name(std::move(name)) {}
  static void DescribeRecord(FieldList<TPCameraState>& f);

  std::string Name;
  float forward = -1.0f;         // weight of the pivot's forward axis toward the camera; negative is behind
  float right = 0.35f;           // weight of the pivot's right axis; positive is the right shoulder
  float defaultDistance = 1.5f;  // distance without zoom, and the zoom set when the state is chosen
  float maxDistance = 3.0f;      // zoom limits
  float minDistance = 0.5f;
  float height = 1.5f;         // pivot height above the follow point while nothing blocks the view
  float smoothFollow = 10.0f;  // follow rate, per second
  float yMinLimit = -40.0f;    // pitch limits, degrees
  float yMaxLimit = 80.0f;
  float xMinLimit = -360.0f;  // yaw limits, degrees
  float xMaxLimit = 360.0f;
  float cullingHeight = 1.0f;   // pivot height the camera sinks toward while blocked
  float cullingMinDist = 0.1f;  // distance at which that sinking is complete
  bool useZoom = false;
  glm::vec2 fixedAngle{0.0f};  // yaw and negated pitch in fixed-angle mode
  TPCameraMode cameraMode = TPCameraMode::FreeDirectional;
};

}  // namespace cm
