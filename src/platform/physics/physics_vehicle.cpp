// Ray-cast vehicles in the physics world: slots with generational ids like colliders, our own wheel rays.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_parts.h"

namespace cm {
namespace {

// Turns a failed check into the std::invalid_argument that callers of addVehicle see, with the
// physics prefix on its message.
void Require(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(std::string("physics: ") + what);
}

bool Finite(float v) { return std::isfinite(v); }

// Keeps the nearest hit among the objects that needsCollision lets through.
struct WheelRayCallback final : btCollisionWorld::ClosestRayResultCallback {
  WheelRayCallback(const btVector3& from, const btVector3& to, const btCollisionObject& self)
      : ClosestRayResultCallback(from, to), chassis(&self) {}
  // Replaces Bullet's own group and mask test altogether. A wheel must not stand on its own
  // chassis, on things without contact response, or on objects of the IgnoreRaycast layer.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return object != chassis && object->hasContactResponse() &&
           object->getUserIndex2() != Layers::IgnoreRaycast;
  }
  const btCollisionObject* chassis;
};

}  // namespace

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
  WheelRayCallback callback(from, to, chassis_);
  world_.rayTest(from, to, callback);
  if (!callback.hasHit()) return nullptr;
  result.m_hitPointInWorld = callback.m_hitPointWorld;
  result.m_hitNormalInWorld = callback.m_hitNormalWorld.normalized();
  result.m_distFraction = callback.m_closestHitFraction;
  // Bullet only tests the pointer for null.
  return const_cast<btCollisionObject*>(callback.m_collisionObject);
}

// Null for a stale id. The slot lives on the heap, so its address holds while vehicles_ grows.
PhysicsWorld::VehicleSlot* PhysicsWorld::find(VehicleId id) {
  std::unique_ptr<VehicleSlot>* slot = vehicles_.find(id);
  return slot ? slot->get() : nullptr;
}

const PhysicsWorld::VehicleSlot* PhysicsWorld::find(VehicleId id) const {
  return const_cast<PhysicsWorld*>(this)->find(id);
}

bool PhysicsWorld::isValid(VehicleId id) const noexcept { return find(id) != nullptr; }

// Throws before any slot is taken or Bullet is touched, so a refused vehicle leaves no trace.
VehicleId PhysicsWorld::addVehicle(ColliderId chassisId, const VehicleDesc& desc) {
  Slot* chassis = find(chassisId);
  Require(chassis && chassis->body, "a vehicle needs a chassis with a rigid body");
  // The upper bound also keeps the wheel index inside the steered and driven arrays.
  Require(!desc.wheels.empty() && desc.wheels.size() <= maxWheels, "a vehicle needs 1 to 8 wheels");
  for (const WheelDesc& wheel : desc.wheels) {
    Require(wheel.radius > 0.0f && Finite(wheel.radius) && wheel.suspensionRestLength >= 0.0f &&
                Finite(wheel.suspensionRestLength) && std::isfinite(wheel.connection.x) &&
                std::isfinite(wheel.connection.y) && std::isfinite(wheel.connection.z),
            "wheel needs a positive radius and a finite connection point");
  }

  // A traffic car that comes back from the pool takes the slot of one that went.
  std::unique_ptr<VehicleSlot> fresh;
  if (spareVehicles_.empty()) {
    fresh = std::make_unique<VehicleSlot>();
  } else {
    fresh = std::move(spareVehicles_.back());
    spareVehicles_.pop_back();
    // The old vehicle points at the old raycaster, which emplace replaces below, so the vehicle
    // goes first.
    fresh->vehicle.reset();
    // The next vehicle may have fewer wheels, and drivenCount is only added to below; leftovers
    // would split the engine force wrongly.
    std::fill(std::begin(fresh->steered), std::end(fresh->steered), false);
    std::fill(std::begin(fresh->driven), std::end(fresh->driven), false);
    fresh->drivenCount = 0;
    fresh->brakeForce = 0.0f;
  }
  fresh->chassisId = chassisId;
  // A plain pointer, so the vehicle has to be removed before its chassis slot goes away.
  fresh->chassis = chassis;
  fresh->raycaster.emplace(bullet_->world, *chassis->object);
  btRaycastVehicle::btVehicleTuning tuning;
  tuning.m_suspensionStiffness = desc.suspensionStiffness;
  tuning.m_suspensionCompression = desc.suspensionCompression;
  tuning.m_suspensionDamping = desc.suspensionRelaxation;
  // Bullet wants centimetres here: a travel of 0.3 becomes 30.
  tuning.m_maxSuspensionTravelCm = desc.maxSuspensionTravel * 100.0f;
  tuning.m_frictionSlip = desc.frictionSlip;
  // Bullet's default caps each spring far below what a full-size car needs.
  tuning.m_maxSuspensionForce = 1e7f;
  // The vehicle keeps the raycaster's address. Both sit in the same heap slot, so moving the
  // unique_ptr does not break it.
  fresh->vehicle.emplace(tuning, chassis->body, &*fresh->raycaster);
  // Right is x, up is y and forward is z; the wheel directions below and vehicleForwardSpeed rely
  // on this.
  fresh->vehicle->setCoordinateSystem(0, 1, 2);
  for (std::size_t i = 0; i < desc.wheels.size(); ++i) {
    const WheelDesc& wheel = desc.wheels[i];
    // Suspension rays point down the chassis's own y axis, and the axle lies along its x axis.
    btWheelInfo& info = fresh->vehicle->addWheel(ToBt(wheel.connection), btVector3(0.0f, -1.0f, 0.0f),
                                                 btVector3(-1.0f, 0.0f, 0.0f), wheel.suspensionRestLength,
                                                 wheel.radius, tuning, wheel.steered);
    info.m_rollInfluence = desc.rollInfluence;
    fresh->steered[i] = wheel.steered;
    fresh->driven[i] = wheel.driven;
    fresh->drivenCount += wheel.driven ? 1 : 0;
  }
  fresh->vehicle->resetSuspension();
  // Negative or non-finite values switch the upright help off instead of being refused.
  fresh->uprightStiffness = Finite(desc.uprightStiffness) ? std::max(0.0f, desc.uprightStiffness) : 0.0f;
  fresh->uprightDamping = Finite(desc.uprightDamping) ? std::max(0.0f, desc.uprightDamping) : 0.0f;

  const VehicleId id = vehicles_.insert(std::move(fresh));
  // The slot itself is the action Bullet runs each step. fresh is empty after the move, hence the
  // lookup by id.
  bullet_->world.addAction(vehicles_.at(id.slot()).get());
  return id;
}

void PhysicsWorld::removeVehicle(VehicleId id) {
  VehicleSlot* slot = find(id);
  if (!slot) return;
  // Bullet holds only a plain pointer, so the action leaves before the slot is parked or
  // destroyed.
  bullet_->world.removeAction(slot);
  // Parking leaves an empty pointer behind for erase to drop; with the spares full, erase destroys
  // the vehicle. The id goes stale either way.
  if (spareVehicles_.size() < maxSpareVehicles) spareVehicles_.push_back(std::move(vehicles_.at(id.slot())));
  vehicles_.erase(id);
}

void PhysicsWorld::removeVehiclesOf(ColliderId chassis) {
  for (std::uint32_t i = 0; i < vehicles_.slotCount(); ++i) {
    if (vehicles_.isLive(i) && vehicles_.at(i)->chassisId == chassis) removeVehicle(vehicles_.keyAt(i));
  }
}

// One non-finite value drops the whole call, and the previous controls stay in force.
void PhysicsWorld::setVehicleControls(VehicleId id, const VehicleControls& controls) {
  VehicleSlot* slot = find(id);
  if (!slot || !Finite(controls.engineForce) || !Finite(controls.brakeForce) || !Finite(controls.steering))
    return;
  btRaycastVehicle& vehicle = *slot->vehicle;
  // The engine force is a total shared out: 6000 over two driven wheels is 3000 each. Without
  // driven wheels it is zero, not a division by zero.
  const float perDriven =
      slot->drivenCount > 0 ? controls.engineForce / static_cast<float>(slot->drivenCount) : 0.0f;
  // The brake force is kept in the slot and not passed to the wheels here; a negative one counts
  // as none.
  slot->brakeForce = controls.brakeForce > 0.0f ? controls.brakeForce : 0.0f;
  for (int i = 0; i < vehicle.getNumWheels(); ++i) {
    const auto wheel = static_cast<std::size_t>(i);
    vehicle.applyEngineForce(slot->driven[wheel] ? perDriven : 0.0f, i);
    vehicle.setSteeringValue(slot->steered[wheel] ? controls.steering : 0.0f, i);
  }
}

// Signed speed along the chassis's z axis: facing +x with velocity (-5, 0, 3) gives -5, so
// reversing reads negative and sideways sliding does not count.
float PhysicsWorld::vehicleForwardSpeed(VehicleId id) const {
  const VehicleSlot* slot = find(id);
  if (!slot || !slot->chassis->body) return 0.0f;
  const btRigidBody& body = *slot->chassis->body;
  const btVector3 forward = body.getWorldTransform().getBasis().getColumn(2);
  return body.getLinearVelocity().dot(forward);
}

int PhysicsWorld::vehicleWheelsOnGround(VehicleId id) const {
  const VehicleSlot* slot = find(id);
  if (!slot) return 0;
  int count = 0;
  // Reads what the latest wheel rays found; no new rays are cast.
  for (int i = 0; i < slot->vehicle->getNumWheels(); ++i)
    count += slot->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact ? 1 : 0;
  return count;
}

}  // namespace cm
