// Steering aims at the next waypoint in the vehicle's own axes; throttle holds the cruising speed. One
// ray per step looks for anything solid in the lane ahead.
#include "platform/kits/vehicles/traffic_driver.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/traffic_route.h"
#include "platform/kits/vehicles/vehicle_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"

namespace cm {

// Steers a vehicle along its route by handing the VehicleController one set of inputs per fixed
// step. A step settles which route point to aim at, turns it into a heading in the car's own axes
// for the steering, then picks throttle or brake from the forward speed and one ray. The waypoint
// index is the progress it keeps, so a driver switched back on carries on from there. While the
// DriveState says the player drives, it leaves the controller alone.
void TrafficDriver::Describe(TypeBuilder<TrafficDriver>& t) {
  t.field("route", &TrafficDriver::route)
      .field("waypoint", &TrafficDriver::waypoint)
      .field("cruiseSpeed", &TrafficDriver::cruiseSpeed)
      .field("arriveDistance", &TrafficDriver::arriveDistance)
      .field("lookAhead", &TrafficDriver::lookAhead);
}

TrafficDriver::TrafficDriver() { wantTicks(TickFixedUpdate); }

// The controller goes on applying its last driver input after this component stops, so a braking
// one has to be left behind.
void TrafficDriver::onDisable() {
  if (auto* controller = object().getComponent<VehicleController>()) {
    controller->setDriverInput({0.0f, 0.0f, 1.0f, true});
  }
}

bool TrafficDriver::blockedAhead(const VehicleController& controller) const {
  const SceneObject& car = controller.object();
  float front = 2.0f;
  // A box 4 long centred at z 0.5 puts the front at 2.5. The ray starts 0.3 beyond that, or it
  // would hit the car's own chassis.
  if (const auto* box = car.getComponent<BoxCollider>()) front = box->size.z * 0.5f + box->center.z;
  const glm::vec3 origin = car.position() + car.forward() * (front + 0.3f) + car.up() * 0.3f;
  const auto hit = PhysicsSystem::Of(engine()).raycast(origin, car.forward(), lookAhead, defaultRaycastMask,
                                                       TriggerQuery::Ignore);
  return hit.has_value();
}

void TrafficDriver::fixedUpdate() {
  auto* controller = object().getComponent<VehicleController>();
  if (!controller) return;
  const DriveState* state = controller->state();
  if (state && state->playerDriving) return;
  TrafficRoute* path = route.get();
  // Past the last point of an open route next() gives size(), so the car ends up here and stays
  // braked.
  if (!path || path->size() == 0 || waypoint < 0 || static_cast<std::size_t>(waypoint) >= path->size()) {
    controller->setDriverInput({0.0f, 0.0f, 1.0f, true});
    return;
  }
  const SceneObject& car = object();
  glm::vec3 target = path->point(static_cast<std::size_t>(waypoint));
  glm::vec3 flat = target - car.position();
  flat.y = 0.0f;
  if (glm::length(flat) < arriveDistance) {
    waypoint = static_cast<int>(path->next(static_cast<std::size_t>(waypoint)));
    if (static_cast<std::size_t>(waypoint) >= path->size()) return;  // end of an open route
    target = path->point(static_cast<std::size_t>(waypoint));
  }
  const glm::vec3 local = glm::inverse(car.rotation()) * (target - car.position());
  const float heading = std::atan2(local.x, local.z);  // radians, right positive
  DriveInput input;
  // With a maxSteerAngle of 30, a target 15 degrees to the right gives 0.5, and beyond 30 gives
  // full lock.
  input.steer = std::clamp(heading / glm::radians(controller->maxSteerAngle), -1.0f, 1.0f);
  // Slow down for sharp turns.
  const float wanted = cruiseSpeed * (std::abs(heading) > 0.6f ? 0.5f : 1.0f);
  const float speed = controller->forwardSpeed();
  if (blockedAhead(*controller)) {
    input.brake = 1.0f;
  } else if (speed < wanted) {
    // The floor of 0.1 stays above the controller's dead zone: at 9.9 of 10 units/s the product is
    // 0.03, which would be ignored.
    input.throttle = std::clamp((wanted - speed) * 0.3f, 0.1f, 1.0f);
  } else if (speed > wanted + 2.0f) {
    input.brake = 0.3f;
  }
  controller->setDriverInput(input);
}

}  // namespace cm
