// An NPC at the wheel: drives its vehicle along a route at cruising speed and brakes for what is ahead.
// Switched off, it stops steering and brings the vehicle to a halt; switched on, it drives on.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class TrafficRoute;
class VehicleController;

class TrafficDriver : public Component {
 public:
  static void Describe(TypeBuilder<TrafficDriver>& t);
  TrafficDriver();

  Ref<TrafficRoute> route;
  int waypoint = 0;             // the point it drives to next
  float cruiseSpeed = 10.0f;    // units per second
  float arriveDistance = 6.0f;  // units: a waypoint this close counts as reached
  float lookAhead = 10.0f;      // units of clear road it wants in front; less and it brakes

  void onDisable() override;
  void fixedUpdate() override;

 private:
  [[nodiscard]] bool blockedAhead(const VehicleController& controller) const;
};

}  // namespace cm
