// Drivable cars and motorbikes: a ray-cast vehicle under the object's rigid body, an engine with gears
// (automatic or manual) and the controls of whoever drives it: the player, a traffic driver or nobody.
#pragma once

#include <glm/vec3.hpp>

#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"
#include "platform/physics/physics_world.h"

namespace cm {

class DriveState;
class Rigidbody;

struct VehicleWheel {
  glm::vec3 connection{0.0f};         // top of the suspension, in the vehicle's own axes
  float radius = 0.4f;                // units
  float suspensionRestLength = 0.3f;  // units
  bool steered = false;
  bool driven = false;

  static void DescribeRecord(FieldList<VehicleWheel>& f);
};

// One frame's controls. Throttle against the way the vehicle rolls brakes; with the automatic box it
// changes between drive and reverse once the vehicle nearly stands.
struct DriveInput {
  float throttle = 0.0f;  // -1 .. 1
  float steer = 0.0f;     // -1 (left) .. 1 (right)
  float brake = 0.0f;     // 0 .. 1
  bool handbrake = false;
};

// Needs a rigid body and a solid collider (the chassis) on its own object. The drive state on the same
// object is created at the first update when the object has none.
class VehicleController : public Component {
 public:
  static void Describe(TypeBuilder<VehicleController>& t);
  VehicleController();

  // Wheels; empty puts four under the corners of the chassis box (front steered, rear driven).
  std::vector<VehicleWheel> wheels;
  float suspensionStiffness = 20.0f;  // spring rate per kg of chassis
  float suspensionDamping = 2.3f;     // while the spring lengthens; compression damps at twice this
  float frictionSlip = 3.0f;          // tyre grip: a wheel's force tops out at this × its load
  float rollInfluence = 0.1f;         // 0 .. 1
  float engineTorque = 300.0f;        // N·m at full throttle, before the gears
  float idleRPM = 800.0f;
  float maxRPM = 6500.0f;        // the engine gives nothing above this
  float shiftUpRPM = 5500.0f;    // automatic box: next gear from here
  float shiftDownRPM = 2500.0f;  // automatic box: previous gear below this
  float shiftTime = 0.25f;       // seconds without drive while a gear changes
  std::vector<float> gearRatios{3.0f, 3.2f, 2.1f, 1.5f, 1.1f, 0.85f};  // [0] reverse, then forward gears
  float finalDrive = 3.4f;
  bool automaticGear = true;
  float brakeForce = 2500.0f;      // N per wheel at full brake
  float handbrakeForce = 4000.0f;  // N per wheel; also holds a vehicle nobody drives
  float maxSteerAngle = 35.0f;     // degrees at the steered wheels
  float steerSpeed = 4.0f;         // full lock per second, roughly
  float airDrag = 0.4f;            // N per (unit/s)²
  // Keeps the chassis upright against roll and pitch (see VehicleDesc); a bike on two close pairs of
  // wheels needs it both standing and under full throttle.
  float uprightStiffness = 0.0f;  // rad/s² per radian of tilt
  float uprightDamping = 0.0f;    // per second

  // What a traffic driver commands; kept until changed. Without a driver and without the player at the
  // wheel the handbrake holds the vehicle.
  void setDriverInput(const DriveInput& input) { driverInput_ = input; }
  [[nodiscard]] const DriveInput& driverInput() const { return driverInput_; }
  // Manual gearbox: reverse, neutral, then the forward gears.
  void ShiftUp();
  void ShiftDown();

  [[nodiscard]] DriveState* state() const { return state_.get(); }
  [[nodiscard]] VehicleId vehicleId() const { return vehicle_; }
  // Units per second along the vehicle's forward axis.
  [[nodiscard]] float forwardSpeed() const;

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void update() override;
  void fixedUpdate() override;

 private:
  bool ensureVehicle();
  void takeState(DriveState& state);
  DriveState* ensureState();
  // The designer's wheels, or four made from the chassis box in wheelScratch_.
  [[nodiscard]] const std::vector<VehicleWheel>& effectiveWheels();
  void changeGear(int gear);
  void automaticShift(float forward, float throttle);
  [[nodiscard]] float gearRatio() const;
  void applyControls(const DriveInput& input, float dt);
  void readPlayerInput();
  void report(float forward);

  Ref<DriveState> state_;
  Ref<Rigidbody> body_;
  VehicleId vehicle_;
  ColliderId chassis_;
  float wheelRadius_ = 0.4f;
  static constexpr DriveInput parkedInput{0.0f, 0.0f, 0.0f, true};  // nobody drives: the handbrake holds
  DriveInput driverInput_ = parkedInput;
  DriveInput playerInput_;
  float steer_ = 0.0f;
  float shiftTimer_ = 0.0f;
  float rpm_ = 0.0f;
  VehicleDesc desc_;                        // the last vehicle made, for its lists' room
  std::vector<VehicleWheel> wheelScratch_;  // the wheels made when the designer gave none
};

}  // namespace cm
