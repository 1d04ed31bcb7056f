// The engine turns throttle into wheel force through the engaged gear; revolutions follow the wheels,
// so they drop on an up-shift and the automatic box can tell when to change again.
#include "platform/kits/vehicles/vehicle_controller.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace cm {
namespace {

// Turns throttle, brake and steering input into the forces of a physics vehicle, with a gearbox in
// between. update works per frame: it makes sure there is a DriveState and reads the player's keys
// into playerInput_. fixedUpdate works per physics step: it makes sure the vehicle exists, then
// applies the player's or the driver's input, whichever the DriveState calls for. Gear and neutral
// live in the DriveState, while revolutions, steering and the shift pause carry over from step to
// step here.
constexpr float kmhPerUnit = 3.6f;
// Below this forward speed (units/s) the automatic box may switch between drive and reverse.
constexpr float standingSpeed = 1.0f;
// Also decides in readPlayerInput when an input source counts as idle and the next one is asked.
constexpr float deadZone = 0.05f;

}  // namespace

void VehicleWheel::DescribeRecord(FieldList<VehicleWheel>& f) {
  f.field("connection", &VehicleWheel::connection)
      .field("radius", &VehicleWheel::radius)
      .field("suspensionRestLength", &VehicleWheel::suspensionRestLength)
      .field("steered", &VehicleWheel::steered)
      .field("driven", &VehicleWheel::driven);
}

void VehicleController::Describe(TypeBuilder<VehicleController>& t) {
  t.field("wheels", &VehicleController::wheels)
      .field("suspensionStiffness", &VehicleController::suspensionStiffness)
      .field("suspensionDamping", &VehicleController::suspensionDamping)
      .field("frictionSlip", &VehicleController::frictionSlip)
      .field("rollInfluence", &VehicleController::rollInfluence)
      .field("engineTorque", &VehicleController::engineTorque)
      .field("idleRPM", &VehicleController::idleRPM)
      .field("maxRPM", &VehicleController::maxRPM)
      .field("shiftUpRPM", &VehicleController::shiftUpRPM)
      .field("shiftDownRPM", &VehicleController::shiftDownRPM)
      .field("shiftTime", &VehicleController::shiftTime)
      .field("gearRatios", &VehicleController::gearRatios)
      .field("finalDrive", &VehicleController::finalDrive)
      .field("automaticGear", &VehicleController::automaticGear)
      .field("brakeForce", &VehicleController::brakeForce)
      .field("handbrakeForce", &VehicleController::handbrakeForce)
      .field("maxSteerAngle", &VehicleController::maxSteerAngle)
      .field("steerSpeed", &VehicleController::steerSpeed)
      .field("airDrag", &VehicleController::airDrag)
      .field("uprightStiffness", &VehicleController::uprightStiffness)
      .field("uprightDamping", &VehicleController::uprightDamping)
      .operation("ShiftUp", &VehicleController::ShiftUp)
      .operation("ShiftDown", &VehicleController::ShiftDown);
}

VehicleController::VehicleController() { wantTicks(TickUpdate | TickFixedUpdate); }

void VehicleController::awake() {
  // A pooled car comes back through here: its controls start as a new car's.
  driverInput_ = parkedInput;
  playerInput_ = {};
  steer_ = 0.0f;
  shiftTimer_ = 0.0f;
  rpm_ = idleRPM;
  // Comes after the resets because takeState copies rpm_ into the state. A missing state is left
  // for ensureState to make.
  if (DriveState* state = object().getComponent<DriveState>()) takeState(*state);
}

// Gear 0 is reverse, so 1 is the first forward gear and the one a vehicle starts in.
void VehicleController::takeState(DriveState& state) {
  state_ = &state;
  state.automaticGear = automaticGear;
  state.currentGear = 1;
  state.motorRPM = rpm_;
}

DriveState* VehicleController::ensureState() {
  // Made here rather than in awake: a loader may still be walking this object's components then.
  if (!state_) takeState(object().addComponent<DriveState>());
  return state_.get();
}

void VehicleController::onEnable() { body_ = object().getComponent<Rigidbody>(); }

void VehicleController::onDisable() {
  // Switched off, the vehicle stops where it is and keeps standing on its wheels.
  if (vehicle_) {
    PhysicsSystem::Of(engine()).world().setVehicleControls(vehicle_, {0.0f, handbrakeForce, 0.0f});
  }
}

void VehicleController::onDestroy() {
  // The physics world holds the vehicle apart from this component, so it has to be taken out here.
  if (vehicle_) PhysicsSystem::Of(engine()).world().removeVehicle(vehicle_);
  vehicle_ = {};
}

// Without wheels of its own the vehicle gets four, set in from the corners of its box. With the
// fallback half size of 0.9, 0.5, 2.0 they sit at x 0.7 either side, y -0.4 and z 1.4 front and
// back. The front pair steers and the rear pair drives. The result may refer to wheelScratch_,
// which the next call refills.
const std::vector<VehicleWheel>& VehicleController::effectiveWheels() {
  if (!wheels.empty()) return wheels;
  std::vector<VehicleWheel>& out = wheelScratch_;
  out.clear();
  glm::vec3 half{0.9f, 0.5f, 2.0f};
  glm::vec3 center{0.0f};
  if (const auto* box = object().getComponent<BoxCollider>()) {
    half = box->size * 0.5f;
    center = box->center;
  }
  const float radius = 0.4f;
  for (int corner = 0; corner < 4; ++corner) {
    VehicleWheel wheel;
    const bool front = corner < 2;
    const float side = (corner % 2 == 0) ? 1.0f : -1.0f;
    wheel.connection = center + glm::vec3(side * (half.x - 0.2f), -half.y + 0.1f,
                                          (front ? 1.0f : -1.0f) * (half.z - radius - 0.2f));
    wheel.radius = radius;
    wheel.steered = front;
    wheel.driven = !front;
    out.push_back(wheel);
  }
  return out;
}

// Returns false until the body's collider is in the physics world, and fixedUpdate then skips the
// step and asks again in the next one.
bool VehicleController::ensureVehicle() {
  Rigidbody* body = body_.get();
  Collider* chassis = body ? body->bodyCollider() : nullptr;
  if (!chassis || !chassis->inWorld()) return false;
  PhysicsWorld& world = PhysicsSystem::Of(engine()).world();
  // The handle alone is not enough: a body made afresh has another collider id, and the old
  // vehicle would still belong to the former one.
  if (vehicle_ && world.isValid(vehicle_) && chassis_ == chassis->id()) return true;
  // First step with the chassis in the world, or its body was made afresh.
  if (vehicle_) world.removeVehicle(vehicle_);
  // A pooled car makes its vehicle again in every life: the lists keep their room from the last one.
  std::vector<WheelDesc> room = std::move(desc_.wheels);
  room.clear();
  // Puts the other settings back to their defaults. The wheel list was moved out beforehand, or
  // its memory would be lost here.
  desc_ = VehicleDesc{};
  desc_.wheels = std::move(room);
  VehicleDesc& desc = desc_;
  for (const VehicleWheel& w : effectiveWheels()) {
    desc.wheels.push_back({w.connection, w.radius, w.suspensionRestLength, w.steered, w.driven});
    // The last driven wheel sets the radius used for both revolutions and force, so driven wheels
    // should share one size.
    if (w.driven) wheelRadius_ = w.radius;
  }
  // Wheels beyond the limit are dropped from the end of the list.
  if (desc.wheels.size() > maxWheels) desc.wheels.resize(maxWheels);
  desc.suspensionStiffness = suspensionStiffness;
  desc.suspensionRelaxation = suspensionDamping;
  desc.suspensionCompression = suspensionDamping * 2.0f;
  desc.frictionSlip = frictionSlip;
  desc.rollInfluence = rollInfluence;
  desc.uprightStiffness = uprightStiffness;
  desc.uprightDamping = uprightDamping;
  try {
    vehicle_ = world.addVehicle(chassis->id(), desc);
  } catch (const std::invalid_argument&) {
    // The world refused the description. An empty handle keeps forwardSpeed at 0 and lets the next
    // step try again.
    vehicle_ = {};
    return false;
  }
  chassis_ = chassis->id();
  return true;
}

float VehicleController::forwardSpeed() const {
  return vehicle_ ? PhysicsSystem::Of(engine()).world().vehicleForwardSpeed(vehicle_) : 0.0f;
}

float VehicleController::gearRatio() const {
  const DriveState* state = state_.get();
  // A ratio of 0 means nothing is engaged: applyControls then gets no force and lets the engine
  // run free.
  if (!state || state->neutralGear || gearRatios.empty()) return 0.0f;
  // Gear is clamped to the list, so gear 6 with five ratios reads the last one, index 4.
  const auto gear =
      static_cast<std::size_t>(std::clamp(state->currentGear, 0, static_cast<int>(gearRatios.size()) - 1));
  return gearRatios[gear];
}

void VehicleController::changeGear(int gear) {
  DriveState* state = state_.get();
  // Asking for the gear already engaged must not start another shift pause, which would cut the
  // drive.
  if (!state || state->currentGear == gear) return;
  state->currentGear = gear;
  shiftTimer_ = shiftTime;
}

// The manual order is reverse, neutral, 1, 2 and so on. Neutral is a flag beside the gear number:
// going up from reverse sets the flag while currentGear stays 0, and the next call clears it and
// engages 1.
void VehicleController::ShiftUp() {
  DriveState* state = state_.get();
  if (!state || automaticGear) return;
  const int top = static_cast<int>(gearRatios.size()) - 1;
  if (state->neutralGear) {
    state->neutralGear = false;
    changeGear(1);
  } else if (state->currentGear == 0) {
    state->neutralGear = true;
  } else if (state->currentGear < top) {
    changeGear(state->currentGear + 1);
  }
}

void VehicleController::ShiftDown() {
  DriveState* state = state_.get();
  if (!state || automaticGear) return;
  // Leaving neutral downward engages reverse, the mirror of ShiftUp.
  if (state->neutralGear) {
    state->neutralGear = false;
    changeGear(0);
  } else if (state->currentGear == 1) {
    state->neutralGear = true;
  } else if (state->currentGear > 1) {
    changeGear(state->currentGear - 1);
  }
}

// Moves one gear at a time and waits out the shift pause, since the revolutions run free during it
// and say nothing about the new gear. Going from ratio 3 to 2 at 6000 rpm drops the engine to
// 4000, so shiftDownRPM has to lie below that or the box would change straight back.
void VehicleController::automaticShift(float forward, float throttle) {
  DriveState* state = state_.get();
  if (!state || shiftTimer_ > 0.0f || state->currentGear < 1) return;
  const int top = static_cast<int>(gearRatios.size()) - 1;
  if (rpm_ >= shiftUpRPM && state->currentGear < top && throttle > deadZone && forward > 0.0f) {
    changeGear(state->currentGear + 1);
  } else if (rpm_ < shiftDownRPM && state->currentGear > 1) {
    changeGear(state->currentGear - 1);
  }
}

void VehicleController::readPlayerInput() {
  const Input& input = engine().input();
  DriveInput in;
  in.throttle = input.axis("Throttle");
  // The sources are tried in order, axis, general axis, then arrow keys, and a later one is read
  // only if the earlier ones are inside the dead zone.
  if (std::abs(in.throttle) < deadZone) in.throttle = input.axis("Vertical");
  if (std::abs(in.throttle) < deadZone)
    in.throttle = (input.key("UpArrow") ? 1.0f : 0.0f) - (input.key("DownArrow") ? 1.0f : 0.0f);
  in.steer = input.axis("Steer");
  if (std::abs(in.steer) < deadZone) in.steer = input.axis("Horizontal");
  if (std::abs(in.steer) < deadZone)
    in.steer = (input.key("RightArrow") ? 1.0f : 0.0f) - (input.key("LeftArrow") ? 1.0f : 0.0f);
  in.brake = std::max(input.axis("Brake"), input.button("Brake") ? 1.0f : 0.0f);
  in.handbrake = input.key("Space");
  playerInput_ = in;
  // Presses are read per frame because a frame can hold no physics step or several, which would
  // miss or repeat a shift.
  if (input.buttonDown("GearUp")) ShiftUp();
  if (input.buttonDown("GearDown")) ShiftDown();
}

void VehicleController::update() {
  // The box may be switched at run time; the drive state follows.
  if (DriveState* state = ensureState()) {
    state->automaticGear = automaticGear;
    // An automatic box has no way out of neutral, as ShiftUp and ShiftDown do nothing for it, so a
    // leftover flag would leave the car without drive.
    if (automaticGear) state->neutralGear = false;
    if (state->playerDriving) readPlayerInput();
  }
}

void VehicleController::fixedUpdate() {
  DriveState* state = ensureState();
  if (!ensureVehicle() || !state) return;
  const float dt = engine().time().fixedDeltaTime;
  applyControls(state->playerDriving ? playerInput_ : driverInput_, dt);
}

// Needs both the drive state and the vehicle in place, which fixedUpdate checks before calling.
void VehicleController::applyControls(const DriveInput& input, float dt) {
  DriveState& state = *state_.get();
  const float forward = forwardSpeed();
  // std::clamp lets NaN through, and from here it would spread into the revolutions and forces, so
  // it becomes 0 first.
  const float throttle = std::clamp(std::isfinite(input.throttle) ? input.throttle : 0.0f, -1.0f, 1.0f);
  float brake = std::clamp(std::isfinite(input.brake) ? input.brake : 0.0f, 0.0f, 1.0f);
  float drive = 0.0f;  // engine demand, 0 .. 1, in the engaged gear's direction

  if (automaticGear) {
    if (throttle > deadZone) {
      // Drive and reverse change only near standstill; until then the pedal brakes.
      if (state.currentGear == 0 && std::abs(forward) < standingSpeed) changeGear(1);
      if (state.currentGear >= 1) {
        drive = throttle;
      } else {
        brake = std::max(brake, throttle);
      }
    } else if (throttle < -deadZone) {
      // Rolling forward at 8 units/s with throttle -1, the car brakes fully until it is below 1
      // unit/s, then engages reverse and drives.
      if (state.currentGear >= 1 && std::abs(forward) < standingSpeed) changeGear(0);
      if (state.currentGear == 0) {
        drive = -throttle;
      } else {
        brake = std::max(brake, -throttle);
      }
    }
    // Runs after the choice of direction, so a change to drive or reverse has already started the
    // pause that holds it back.
    automaticShift(forward, throttle);
  } else if (!state.neutralGear) {
    // In a manual box the gear alone sets the direction: forward throttle in reverse drives
    // backward, and negative throttle brakes in whichever gear is engaged.
    if (throttle > deadZone) drive = throttle;
    if (throttle < -deadZone) brake = std::max(brake, -throttle);
  }
  if (shiftTimer_ > 0.0f) {
    shiftTimer_ -= dt;
    // Drive is cut for the whole pause, including the step in which it runs out.
    drive = 0.0f;
  }

  const float ratio = gearRatio() * finalDrive;
  // At 10 units/s on a radius of 0.4 the wheel turns 25 radians per second, about 239 rpm. With a
  // total ratio of 10 the engine does about 2390.
  const float wheelRPM = std::abs(forward) / wheelRadius_ * 60.0f / glm::two_pi<float>();
  // Reverse needs a positive ratio in the list too, as anything else counts as declutched. Its
  // sign comes in with the force below.
  if (ratio > 0.0f && shiftTimer_ <= 0.0f) {
    rpm_ = std::max(idleRPM, wheelRPM * ratio);
  } else {
    // Declutched: the engine runs free toward what the throttle asks.
    const float target = idleRPM + std::abs(throttle) * (maxRPM - idleRPM);
    // At a step of 0.02 s this closes 8% of the gap, and the cap at 1 prevents an overshoot on
    // long steps.
    rpm_ += (target - rpm_) * std::min(1.0f, 4.0f * dt);
  }
  rpm_ = std::min(rpm_, maxRPM);

  float force = 0.0f;
  // Acts as the rev limiter: at maxRPM the force is gone until the wheels slow down or a higher
  // gear lowers the revolutions.
  if (rpm_ < maxRPM) force = drive * engineTorque * ratio / wheelRadius_;
  if (state.currentGear == 0) force = -force;

  const float steerTarget = std::clamp(std::isfinite(input.steer) ? input.steer : 0.0f, -1.0f, 1.0f);
  const float step = steerSpeed * dt;
  // The wheel turns at a limited rate, in shares of full lock. With steerSpeed 3 and a step of
  // 0.02 s it moves by 0.06 at most, so a key press doesn't jerk it over.
  steer_ += std::clamp(steerTarget - steer_, -step, step);

  if (Rigidbody* body = body_.get()) {
    const glm::vec3 v = body->velocity();
    // Drag grows with the square of the speed: twice as fast meets four times the force, straight
    // against the motion.
    body->addForce(-v * glm::length(v) * airDrag);
  }
  VehicleControls controls;
  controls.engineForce = force;
  controls.brakeForce = brake * brakeForce + (input.handbrake ? handbrakeForce : 0.0f);
  // Not glm::radians: its single multiply rounds differently and would shift every recorded drive.
  controls.steering = steer_ * maxSteerAngle * glm::pi<float>() / 180.0f;
  PhysicsSystem::Of(engine()).world().setVehicleControls(vehicle_, controls);
  report(forward);
}

void VehicleController::report(float forward) {
  DriveState& state = *state_.get();
  state.speed = std::abs(forward) * kmhPerUnit;
  state.motorRPM = rpm_;
  // The lower bound of 1 avoids a division by zero when both settings are equal. With idle 1000
  // and shift-up 6000, 3500 rpm reports 50.
  const float band = std::max(1.0f, shiftUpRPM - idleRPM);
  state.shiftPower = std::clamp((rpm_ - idleRPM) / band * 100.0f, 0.0f, 100.0f);
}

}  // namespace cm
