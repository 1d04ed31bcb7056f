// Prepares a whole-screen touch area for camera control; it has no behaviour per frame.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/input/touch_area.h"

namespace cm {

class CameraMovement : public Component {
 public:
  static void Describe(TypeBuilder<CameraMovement>& t);

  TouchScreenVal touchScreen;

  void start() override;
};

}  // namespace cm
