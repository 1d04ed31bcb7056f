// What a vehicle reports about its driving: read by the driving HUD and the missions, written by its
// vehicle controller and by the getting in and out.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class DriveState : public Component {
 public:
  static void Describe(TypeBuilder<DriveState>& t) {
    t.field("speed", &DriveState::speed)
        .field("automaticGear", &DriveState::automaticGear)
        .field("neutralGear", &DriveState::neutralGear)
        .field("currentGear", &DriveState::currentGear)
        .field("motorRPM", &DriveState::motorRPM)
        .field("shiftPower", &DriveState::shiftPower)
        .field("playerDriving", &DriveState::playerDriving);
  }

  float speed = 0.0f;          // km/h (scene units × 3.6), never negative
  bool automaticGear = true;   // the gearbox shifts by itself
  bool neutralGear = false;    // manual gearbox only: no gear engaged
  int currentGear = 1;         // 0 reverse, 1 .. top forward gear
  float motorRPM = 0.0f;       // engine revolutions per minute
  float shiftPower = 0.0f;     // 0 .. 100: how far the engine has risen toward its up-shift point
  bool playerDriving = false;  // the player sits at the wheel
};

}  // namespace cm
