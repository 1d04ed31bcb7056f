// Getting in: take the seat's points, hand the character over to the vehicle, wait at the handle while
// the door opens, slide into the seat, then switch cameras and take the wheel. Getting out runs back.
#include "platform/kits/vehicles/vehicle_user.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/kits/vehicles/vehicle_seat.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace cm {
namespace {

// A vehicle tipped further than this (its up axis against the world's) no longer has its handle beside it.
constexpr float tippedCosine = 0.5f;
constexpr float exitSearchStep = 0.25f;
constexpr float exitSearchDistance = 6.0f;  // units out from the handle, away from the vehicle
constexpr float exitRayHeight = 4.0f;       // above the vehicle's origin, where the search rays start

bool PartOf(const SceneObject* candidate, const SceneObject& vehicle) {
  return candidate && (candidate == &vehicle || candidate->isChildOf(vehicle));
}

glm::quat Upright(const glm::quat& rotation) {
  const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  return glm::angleAxis(std::atan2(forward.x, forward.z), glm::vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace

void VehicleUser::Describe(TypeBuilder<VehicleUser>& t) {
  t.field("doorTime", &VehicleUser::doorTime)
      .field("seatTime", &VehicleUser::seatTime)
      .field("exitTime", &VehicleUser::exitTime)
      .field("doorAngle", &VehicleUser::doorAngle)
      .field("movementComponents", &VehicleUser::movementComponents)
      .operation("EnterVehicle", &VehicleUser::EnterVehicle);
}

VehicleUser::VehicleUser() { wantTicks(TickUpdate); }

void VehicleUser::onTriggerEnter(Collider& other) {
  if (other.object().compareTag("EnteringTrigger")) inReach_ = &other.object();
}

void VehicleUser::onTriggerStay(Collider& other) { onTriggerEnter(other); }

void VehicleUser::onTriggerExit(Collider& other) {
  if (inReach_.get() == &other.object()) inReach_.reset();
}

SceneObject* VehicleUser::reachableVehicle() const {
  SceneObject* trigger = inReach_.get();
  if (!trigger || !trigger->activeInHierarchy()) return nullptr;
  VehicleSeat* seat = trigger->getComponentInParent<VehicleSeat>();
  return seat ? &seat->object() : nullptr;
}

void VehicleUser::EnterVehicle() {
  if (phase_ == Phase::OnFoot) {
    SceneObject* trigger = inReach_.get();
    VehicleSeat* seat =
        trigger && trigger->activeInHierarchy() ? trigger->getComponentInParent<VehicleSeat>() : nullptr;
    if (seat) getIn(*seat);
  } else if (phase_ == Phase::Seated) {
    phase_ = Phase::GettingOut;
    timer_ = exitTime;
    markPlayerDriving(false);
    setDoor(1.0f);
  }
}

void VehicleUser::getIn(VehicleSeat& seat) {
  seat_ = &seat;
  vehicle_ = &seat.object();
  handle_ = seat.handlePoint();
  door_ = seat.doorObject();
  sitPoint_ = seat.seatPoint();
  if (SceneObject* door = door_.get()) doorClosed_ = door->localRotation();
  takeOver();
  object().setParent(vehicle_.get(), true);
  if (SceneObject* handle = handle_.get()) {
    object().setPosition(handle->position());
    object().setRotation(handle->rotation());
  }
  // Whoever drove it is thrown out by the seat; nobody steers it from here on.
  if (SceneObject* current = seat.seatedDriver(); current && current != &object())
    seat.setDriverSeated(false);
  if (auto* traffic = vehicle_->getComponent<TrafficDriver>()) traffic->setEnabled(false);
  phase_ = Phase::OpeningDoor;
  timer_ = doorTime;
}

void VehicleUser::takeOver() {
  switchedOff_.clear();
  for (const auto& component : object().components()) {
    Component& c = *component;
    if (!c.enabled()) continue;
    const bool collider = dynamic_cast<Collider*>(&c) != nullptr;
    const bool movement = std::find(movementComponents.begin(), movementComponents.end(), c.typeName()) !=
                          movementComponents.end();
    if (collider || movement) {
      c.setEnabled(false);
      switchedOff_.emplace_back(&c);
    }
  }
}

void VehicleUser::giveBack() {
  if (auto* body = object().getComponent<Rigidbody>()) {
    body->setVelocity(glm::vec3(0.0f));
    body->setAngularVelocity(glm::vec3(0.0f));
  }
  for (auto& ref : switchedOff_)
    if (Component* c = ref.get()) c->setEnabled(true);
  switchedOff_.clear();
}

void VehicleUser::setDoor(float open) {
  SceneObject* door = door_.get();
  if (!door) return;
  const float amount = std::clamp(open, 0.0f, 1.0f);
  door->setLocalRotation(doorClosed_ *
                         glm::angleAxis(glm::radians(doorAngle * amount), glm::vec3(0.0f, 1.0f, 0.0f)));
}

void VehicleUser::markPlayerDriving(bool driving) {
  if (SceneObject* vehicle = vehicle_.get())
    if (auto* state = vehicle->getComponent<DriveState>()) state->playerDriving = driving;
}

void VehicleUser::sitDown() {
  phase_ = Phase::Seated;
  setDoor(0.0f);
  VehicleSeat* seat = seat_.get();
  if (TrafficManager* traffic = TrafficManager::manager.get(); traffic && seat)
    traffic->CameraToVehicle(*vehicle_.get(), seat->cameraView());
  if (seat) seat->setSeatedDriver(&object());
  markPlayerDriving(true);
}

// On its side or roof a vehicle's handle can lie under it or in the ground, and a character put there
// falls through the world; it steps out beside the vehicle instead, onto what the vehicle lies on.
glm::vec3 VehicleUser::exitPoint(const SceneObject* handle) const {
  const glm::vec3 at = handle ? handle->position() : object().position();
  const SceneObject* vehicle = vehicle_.get();
  if (!vehicle || (vehicle->rotation() * glm::vec3(0.0f, 1.0f, 0.0f)).y >= tippedCosine) return at;
  const glm::vec3 centre = vehicle->position();
  glm::vec3 out(at.x - centre.x, 0.0f, at.z - centre.z);
  if (glm::length(out) < 1e-3f) out = glm::vec3(1.0f, 0.0f, 0.0f);
  out = glm::normalize(out);
  float feet = 0.0f;  // the character's lowest point below its origin
  if (const auto* capsule = object().getComponent<CapsuleCollider>(); capsule && capsule->direction == 1)
    feet = capsule->center.y - capsule->height * 0.5f;
  const PhysicsSystem& physics = PhysicsSystem::Of(engine());
  const glm::vec3 down(0.0f, -1.0f, 0.0f);
  for (float step = 0.0f; step <= exitSearchDistance; step += exitSearchStep) {
    const glm::vec3 column(at.x + out.x * step, centre.y + exitRayHeight, at.z + out.z * step);
    const auto hit =
        physics.raycast(column, down, 2.0f * exitRayHeight, defaultRaycastMask, TriggerQuery::Ignore);
    if (!hit || PartOf(hit->object, *vehicle) ||
        (hit->rigidbody && PartOf(&hit->rigidbody->object(), *vehicle)))
      continue;
    if (hit->point.y > centre.y + 1.0f) continue;  // a wall or roof beside it, not the ground it lies on
    return glm::vec3(column.x, hit->point.y - feet, column.z);
  }
  // Hemmed in: onto the vehicle, from where the character drops to whatever is below.
  return glm::vec3(centre.x, std::max(at.y, centre.y) + 1.0f - feet, centre.z);
}

void VehicleUser::standUp() {
  if (VehicleSeat* seat = seat_.get(); seat && seat->seatedDriver() == &object())
    seat->setSeatedDriver(nullptr);
  if (TrafficManager* traffic = TrafficManager::manager.get()) traffic->CameraToPlayer();
  const SceneObject* handle = handle_.get();
  const glm::vec3 at = exitPoint(handle);
  const glm::quat facing = Upright(handle ? handle->rotation() : object().rotation());
  object().setParent(nullptr, true);
  object().setPosition(at);
  object().setRotation(facing);
  giveBack();
  setDoor(0.0f);
  phase_ = Phase::OnFoot;
  seat_.reset();
  vehicle_.reset();
}

void VehicleUser::abandon() {
  // The vehicle went away or something pulled the character out: on foot at once, where it is.
  if (VehicleSeat* seat = seat_.get(); seat && seat->seatedDriver() == &object())
    seat->setSeatedDriver(nullptr);
  markPlayerDriving(false);
  if (TrafficManager* traffic = TrafficManager::manager.get()) traffic->CameraToPlayer();
  if (object().parent() && vehicle_ && object().isChildOf(*vehicle_.get())) object().setParent(nullptr, true);
  object().setRotation(Upright(object().rotation()));
  giveBack();
  phase_ = Phase::OnFoot;
  seat_.reset();
  vehicle_.reset();
}

void VehicleUser::update() {
  if (phase_ != Phase::OnFoot) {
    SceneObject* vehicle = vehicle_.get();
    if (!vehicle || vehicle->pendingRemoval() || !object().isChildOf(*vehicle)) {
      abandon();
      return;
    }
  }
  const bool pressed = engine().input().buttonDown("EnterVehicle") || engine().input().keyDown("F");
  const float dt = engine().time().deltaTime;
  switch (phase_) {
    case Phase::OnFoot:
    case Phase::Seated:
      if (pressed) EnterVehicle();
      break;
    case Phase::OpeningDoor:
      timer_ -= dt;
      setDoor(doorTime > 0.0f ? 1.0f - timer_ / doorTime : 1.0f);
      if (timer_ <= 0.0f) {
        phase_ = Phase::GettingIn;
        timer_ = seatTime;
      }
      break;
    case Phase::GettingIn: {
      timer_ -= dt;
      const float f = seatTime > 0.0f ? std::clamp(1.0f - timer_ / seatTime, 0.0f, 1.0f) : 1.0f;
      const SceneObject* handle = handle_.get();
      const SceneObject* seat = sitPoint_.get();
      if (handle && seat) {
        object().setPosition(glm::mix(handle->position(), seat->position(), f));
        object().setRotation(glm::slerp(handle->rotation(), seat->rotation(), f));
      }
      if (timer_ <= 0.0f) sitDown();
      break;
    }
    case Phase::GettingOut:
      timer_ -= dt;
      if (timer_ <= 0.0f) standUp();
      break;
  }
}

}  // namespace cm
