// The character's side of getting into a vehicle and out again: standing in an entry trigger (tagged
// "EnteringTrigger") it gets in on "EnterVehicle", and out on the next one. Door and seat animations are
// timed stand-ins.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

#include <glm/gtc/quaternion.hpp>

namespace cm {

class VehicleSeat;

class VehicleUser : public Component {
 public:
  static void Describe(TypeBuilder<VehicleUser>& t);
  VehicleUser();

  float doorTime = 0.5f;  // seconds at the handle while the door opens
  float seatTime = 0.7f;  // seconds from the handle into the seat
  float exitTime = 0.8f;  // seconds from "out" until the character stands at the handle
  float doorAngle = 70.0f;
  // Component types on the character that move it on foot; switched off while it sits in a vehicle.
  std::vector<std::string> movementComponents;

  enum class Phase { OnFoot, OpeningDoor, GettingIn, Seated, GettingOut };
  [[nodiscard]] Phase phase() const { return phase_; }
  [[nodiscard]] SceneObject* vehicle() const { return vehicle_.get(); }
  // The vehicle whose entry trigger the character stands in, if any.
  [[nodiscard]] SceneObject* reachableVehicle() const;

  // Gets in when standing at a vehicle, out when seated; what the "EnterVehicle" button does.
  void EnterVehicle();

  void update() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  void getIn(VehicleSeat& seat);
  void sitDown();
  void standUp();
  void takeOver();
  void giveBack();
  void abandon();
  void setDoor(float open);
  void markPlayerDriving(bool driving);
  [[nodiscard]] glm::vec3 exitPoint(const SceneObject* handle) const;

  Phase phase_ = Phase::OnFoot;
  Ref<SceneObject> inReach_;  // the entry trigger's object
  Ref<SceneObject> vehicle_;
  Ref<VehicleSeat> seat_;
  Ref<SceneObject> handle_, door_, sitPoint_;
  glm::quat doorClosed_{1.0f, 0.0f, 0.0f, 0.0f};
  std::vector<Ref<Component>> switchedOff_;
  float timer_ = 0.0f;
};

}  // namespace cm
