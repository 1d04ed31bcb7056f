// Bullet world wrapper: slots with generations, filter groups that match our trigger rules, and the
// pair bookkeeping that turns Bullet's contact manifolds into enter/stay/exit events.
#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

#include "platform/physics/bullet_memory.h"
#include "platform/physics/physics_world_parts.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>
#include <tuple>

namespace cm {
namespace {

// Filter groups. Bullet pairs two objects when each one's group is in the other's mask. Static colliders
// never meet each other, kinematic solids meet only what can report something with them.
constexpr int dynamicGroup = 1;
constexpr int staticGroup = 2;
constexpr int kinematicGroup = 4;
constexpr int kinematicTriggerGroup = 8;
constexpr int staticTriggerGroup = 16;
// Sum of the five group bits above (1 + 2 + 4 + 8 + 16). A sixth group must be added here too, or
// dynamic bodies and kinematic triggers would stop pairing with it.
constexpr int everyGroup = 31;

// A manifold point closer than this counts as touching; Bullet keeps points slightly apart as well.
constexpr float touchDistance = 0.005f;
// Floor for every mass that is set: a body of zero mass is static to Bullet, so a mass of 0 or
// below becomes this instead.
constexpr float minMass = 1e-4f;
// Smallest half extent or radius that build accepts; anything smaller, zero or negative is refused
// with an exception, not clamped.
constexpr float minSize = 1e-4f;
// Long rays lose precision in Bullet's fractions; nothing in a level is further away than this.
constexpr float maxRayLength = 1e6f;
// Enough for every shot of a fight in flight at once; a scene switch leaves the old level's colliders
// among the spares, and the oldest give way as the new scene's come and go.
constexpr std::size_t maxSpares = 128;

// Bullet allocates through the recycler from the start, before any world exists, so that every block it
// frees can serve it again.
[[maybe_unused]] const bool recycling = (bullet_memory::Install(), true);

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Throws std::invalid_argument because PhysicsSystem::insert catches that type: a bad description
// is logged and leaves one collider out, while the step goes on.
void Check(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(std::string("physics: ") + what);
}

// Turns freeze bits into a per-axis multiplier, 0 for frozen and 1 for free. The y and z bits must
// directly follow xBit: with xBit 1, constraints of 5 give (0, 1, 0).
glm::vec3 AxisFactor(unsigned constraints, unsigned xBit) {
  return {(constraints & xBit) ? 0.0f : 1.0f, (constraints & (xBit << 1)) ? 0.0f : 1.0f,
          (constraints & (xBit << 2)) ? 0.0f : 1.0f};
}

}  // namespace

float ContactEvent::relativeSpeed() const {
  return std::sqrt(relativeVelocity.x * relativeVelocity.x + relativeVelocity.y * relativeVelocity.y +
                   relativeVelocity.z * relativeVelocity.z);
}

// The factories only fill in the fields their type uses. Nothing is checked here; a bad size
// surfaces as an exception when a collider is built from the shape.
Shape Shape::Box(glm::vec3 halfExtents, glm::vec3 center) {
  Shape s;
  s.type = ShapeType::Box;
  s.halfExtents = halfExtents;
  s.center = center;
  return s;
}

Shape Shape::Sphere(float radius, glm::vec3 center) {
  Shape s;
  s.type = ShapeType::Sphere;
  s.radius = radius;
  s.center = center;
  return s;
}

// The height is end to end, caps included; build takes the two radii off to get the cylinder
// Bullet wants.
Shape Shape::Capsule(float radius, float height, int axis, glm::vec3 center) {
  Shape s;
  s.type = ShapeType::Capsule;
  s.radius = radius;
  s.height = height;
  s.axis = axis;
  s.center = center;
  return s;
}

// Shares ownership of the triangles, since Bullet later reads them in place. The center is left
// alone because build ignores it for a mesh.
Shape Shape::Mesh(std::shared_ptr<const TriangleMesh> mesh) {
  Shape s;
  s.type = ShapeType::Mesh;
  s.mesh = std::move(mesh);
  return s;
}

// Bullet keeps the touching pairs in lists that only ever grow (the dispatcher's, and the simulation
// islands' it rebuilds every step); grown here to a crowd's size, the first crowd in play takes no heap.
PhysicsWorld::Bullet::Bullet() {
  // As many pairs as the solver reserves contacts for, so both are sized for the same crowd.
  constexpr int pairs = ReservedSolver::contacts;
  btSphereShape shape(0.5f);
  btCollisionObject first, second;
  for (btCollisionObject* o : {&first, &second}) {
    o->setCollisionShape(&shape);
    o->setCollisionFlags(0);  // neither static nor kinematic: the islands keep their pairs
  }
  // The manifolds are remembered here because releasing one reorders the dispatcher's own list,
  // which therefore cannot be walked while it is emptied.
  std::vector<btPersistentManifold*> made;
  made.reserve(pairs);
  for (int i = 0; i < pairs; ++i) made.push_back(dispatcher.getNewManifold(&first, &second));
  // Copies the pairs into the islands' list, so it has to run while the manifolds still exist.
  world.getSimulationIslandManager()->buildIslands(&dispatcher, &world);
  // The lists keep their capacity when emptied. No manifold may stay behind: both objects it
  // points to end with this constructor.
  for (btPersistentManifold* manifold : made) dispatcher.releaseManifold(manifold);
}

PhysicsWorld::PhysicsWorld(const WorldSettings& settings) : bullet_(std::make_unique<Bullet>()) {
  bullet_->world.setGravity(ToBt(settings.gravity));
  // Every step refreshes every object's bounds, so poses set with Bounds::AtStep need no refresh of their
  // own.
  bullet_->world.setForceUpdateAllAabbs(true);
  // removeCollider drops the oldest spare before it would exceed this size, so the vector never
  // has to grow.
  spares_.reserve(maxSpares);
  spareVehicles_.reserve(maxSpareVehicles);
}

// Bullet's world holds plain pointers to what it simulates, so everything is taken out while its
// owners still live: joints and vehicles first, since they refer to bodies, then the objects
// themselves.
PhysicsWorld::~PhysicsWorld() {
  for (std::uint32_t i = 0; i < joints_.slotCount(); ++i)
    if (joints_.isLive(i)) removeJoint(joints_.keyAt(i));
  for (std::uint32_t i = 0; i < vehicles_.slotCount(); ++i) {
    if (vehicles_.isLive(i)) bullet_->world.removeAction(vehicles_.at(i).get());
  }
  for (std::uint32_t i = 0; i < slots_.slotCount(); ++i) {
    // A freed slot may hold no Slot at all, as removeCollider moves it among the spares, so isLive
    // is tested before the pointer is used.
    const Slot* slot = slots_.at(i).get();
    if (slots_.isLive(i) && slot->inWorld) bullet_->world.removeCollisionObject(slot->object.get());
  }
}

btDiscreteDynamicsWorld& PhysicsWorld::bulletWorld() noexcept { return bullet_->world; }

// Returns null for an id that no longer names a collider, which is how the public methods turn a
// stale id into a no-op or a default value. The Slot sits behind a unique_ptr, so its address
// holds when slots_ grows.
PhysicsWorld::Slot* PhysicsWorld::find(ColliderId id) {
  std::unique_ptr<Slot>* slot = slots_.find(id);
  return slot ? slot->get() : nullptr;
}

const PhysicsWorld::Slot* PhysicsWorld::find(ColliderId id) const {
  return const_cast<PhysicsWorld*>(this)->find(id);
}

bool PhysicsWorld::isValid(ColliderId id) const noexcept { return find(id) != nullptr; }

ColliderId PhysicsWorld::addCollider(const ColliderDesc& collider) { return create(collider, nullptr); }

ColliderId PhysicsWorld::addBody(const ColliderDesc& collider, const BodyDesc& body) {
  return create(collider, &body);
}

// Both ways to a slot, a matching spare or a new build, pass through setUpAgain and so reach the
// code below in the same state. Bad input throws before slots_ is touched, so a failed call leaves
// no collider behind.
ColliderId PhysicsWorld::create(const ColliderDesc& desc, const BodyDesc* bodyDesc) {
  const Shape& shape = desc.shape;
  Check(desc.layer >= 0 && desc.layer < Layers::Count, "layer out of range");
  Check(Finite(desc.position) && Finite(shape.center), "position is not finite");
  if (bodyDesc) {
    Check(Finite(bodyDesc->velocity) && std::isfinite(bodyDesc->mass), "body values are not finite");
  }
  // A spare's shape passed these checks when it was built, so taking one cannot throw.
  std::unique_ptr<Slot> slotPtr = takeSpare(shape, bodyDesc != nullptr);
  // build calls setUpAgain itself; only a spare needs it here.
  if (slotPtr) {
    setUpAgain(*slotPtr, desc, bodyDesc);
  } else {
    slotPtr = build(desc, bodyDesc);
  }

  // Take a slot only once nothing can throw any more.
  const ColliderId id = slots_.insert(std::move(slotPtr));
  // The user index leads from a Bullet object back to its slot in collectPairs and the ray casts.
  // It is set for spares too, since they may land in a different slot from last time.
  const std::uint32_t index = id.slot();
  Slot& slot = *slots_.at(index);
  slot.enabled = desc.enabled;
  slot.trigger = desc.isTrigger;
  slot.layer = desc.layer;
  slot.userData = desc.userData;
  slot.object->setUserIndex(static_cast<int>(index));
  // The layer is copied onto the Bullet object so that the ray filter can read it without looking
  // up the slot.
  slot.object->setUserIndex2(desc.layer);

  // setUpAgain has just reset the flags, so the trigger bit is added afterwards. setKinematic
  // below changes only the static and kinematic bits and leaves this one alone.
  if (slot.trigger) {
    slot.object->setCollisionFlags(slot.object->getCollisionFlags() |
                                   btCollisionObject::CF_NO_CONTACT_RESPONSE);
  }
  if (slot.body) {
    setKinematic(id, slot.kinematic);  // sets mass, flags and gravity
    // Has to come before the velocity: it stores slot.constraints, which the next line reads.
    setConstraints(id, bodyDesc->constraints);
    // Set after setKinematic, which zeroes a kinematic body's velocity. Frozen axes start at rest:
    // (3, 4, 0) with y frozen becomes (3, 0, 0).
    slot.body->setLinearVelocity(ToBt(bodyDesc->velocity * AxisFactor(slot.constraints, FreezePositionX)));
    dynamicListDirty_ = true;
  }
  // Comes last because the filter group depends on the trigger and kinematic state set above. A
  // disabled collider still gets its slot and id, and joins when setEnabled turns it on.
  if (slot.enabled) addToWorld(slot);
  return id;
}

// Checks the sizes, makes the Bullet shape and then the object that uses it. Everything made so
// far belongs to the new Slot, so a failed check frees it on the way out.
std::unique_ptr<PhysicsWorld::Slot> PhysicsWorld::build(const ColliderDesc& desc, const BodyDesc* bodyDesc) {
  const Shape& shape = desc.shape;
  auto slotPtr = std::make_unique<Slot>();
  Slot& fresh = *slotPtr;
  switch (shape.type) {
    case ShapeType::Box:
      // Written as "at least minSize" so that a NaN, which fails every comparison, is refused as
      // well; Finite then catches infinity.
      Check(shape.halfExtents.x >= minSize && shape.halfExtents.y >= minSize &&
                shape.halfExtents.z >= minSize && Finite(shape.halfExtents),
            "box needs positive half extents");
      fresh.innerShape = std::make_unique<btBoxShape>(ToBt(shape.halfExtents));
      break;
    case ShapeType::Sphere:
      Check(shape.radius >= minSize && std::isfinite(shape.radius), "sphere needs a positive radius");
      fresh.innerShape = std::make_unique<btSphereShape>(shape.radius);
      break;
    case ShapeType::Capsule: {
      Check(shape.radius >= minSize && std::isfinite(shape.radius) && std::isfinite(shape.height),
            "capsule needs a positive radius");
      Check(shape.axis >= 0 && shape.axis <= 2, "capsule axis must be 0, 1 or 2");
      // Bullet counts only the part between the cap centres. Height 2 with radius 0.5 leaves a
      // cylinder of 1; height 0.8 with the same radius gives 0, which is a sphere of radius 0.5.
      const float cylinder = std::max(0.0f, shape.height - 2.0f * shape.radius);
      if (shape.axis == 0) fresh.innerShape = std::make_unique<btCapsuleShapeX>(shape.radius, cylinder);
      if (shape.axis == 1) fresh.innerShape = std::make_unique<btCapsuleShape>(shape.radius, cylinder);
      if (shape.axis == 2) fresh.innerShape = std::make_unique<btCapsuleShapeZ>(shape.radius, cylinder);
      break;
    }
    case ShapeType::Mesh: {
      Check(bodyDesc == nullptr, "a mesh collider cannot carry a rigid body");
      Check(shape.mesh && !shape.mesh->indices.empty() && shape.mesh->indices.size() % 3 == 0,
            "mesh needs whole triangles");
      const TriangleMesh& mesh = *shape.mesh;
      // Bullet follows these indices through raw pointers without a bounds check, so each one is
      // checked here, once per build.
      for (std::uint32_t index : mesh.indices) Check(index < mesh.vertices.size(), "mesh index out of range");
      for (const glm::vec3& v : mesh.vertices) Check(Finite(v), "mesh vertex is not finite");
      // The slot shares the triangles because the pointers below go straight into their arrays.
      // They must neither move nor change while this collider exists.
      fresh.mesh = shape.mesh;
      btIndexedMesh part;
      part.m_numTriangles = static_cast<int>(mesh.indices.size() / 3);
      // Bullet reads through non-const pointers but never writes to a static mesh.
      part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh.indices.data());
      // Three 32-bit indices per triangle, so 12 bytes from one triangle to the next.
      part.m_triangleIndexStride = 3 * static_cast<int>(sizeof(std::uint32_t));
      part.m_numVertices = static_cast<int>(mesh.vertices.size());
      part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh.vertices.data());
      part.m_vertexStride = static_cast<int>(sizeof(glm::vec3));
      part.m_indexType = PHY_INTEGER;
      part.m_vertexType = PHY_FLOAT;
      // The mesh shape refers to this interface by plain pointer, so the slot keeps it for as long
      // as the shape.
      fresh.meshInterface = std::make_unique<btTriangleIndexVertexArray>();
      fresh.meshInterface->addIndexedMesh(part, PHY_INTEGER);
      // Builds the bounding volume tree right here, with compressed bounds, so adding a large mesh
      // costs time at this point and not in the step.
      fresh.innerShape = std::make_unique<btBvhTriangleMeshShape>(fresh.meshInterface.get(), true);
      break;
    }
  }

  btCollisionShape* used = fresh.innerShape.get();
  // A Bullet shape is centred on its object's origin, so an offset needs a compound with the real
  // shape as its one child. A zero offset avoids that extra layer.
  if (shape.type != ShapeType::Mesh && shape.center != glm::vec3(0.0f)) {
    auto compound = std::make_unique<btCompoundShape>(false, 1);
    btTransform offset;
    offset.setIdentity();
    offset.setOrigin(ToBt(shape.center));
    // The compound does not own its child, which is why innerShape stays in the slot beside it.
    compound->addChildShape(offset, fresh.innerShape.get());
    fresh.shape = std::move(compound);
    used = fresh.shape.get();
  }

  if (bodyDesc) {
    // No motion state: poses are read from and written to the object's transform directly. Mass is
    // 0 for now; create sets the real one through setKinematic.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, used);
    auto body = std::make_unique<ReusableBody>(info);
    // A typed view of the object that fresh.object owns. It is null for a collider without a body,
    // and the rest of the class tests it for exactly that.
    fresh.body = body.get();
    fresh.object = std::move(body);
  } else {
    fresh.object = std::make_unique<btCollisionObject>();
    fresh.object->setCollisionShape(used);
  }
  // Kept so that takeSpare can tell what this slot was built from. A mesh slot is never spared and
  // needs no record.
  if (shape.type != ShapeType::Mesh) fresh.source = shape;
  setUpAgain(fresh, desc, bodyDesc);
  return slotPtr;
}

namespace {

// Compares floats exactly on purpose: a spare's Bullet shape is reused unchanged, so a merely
// similar size would give the new collider the wrong dimensions. Only the fields the type uses are
// compared.
bool SameShape(const Shape& a, const Shape& b) {
  if (a.type != b.type || a.center != b.center) return false;
  switch (a.type) {
    case ShapeType::Box:
      return a.halfExtents == b.halfExtents;
    case ShapeType::Sphere:
      return a.radius == b.radius;
    case ShapeType::Capsule:
      return a.radius == b.radius && a.height == b.height && a.axis == b.axis;
    case ShapeType::Mesh:
      return false;  // a mesh is never kept: its triangles are the caller's
  }
  return false;
}

}  // namespace

std::unique_ptr<PhysicsWorld::Slot> PhysicsWorld::takeSpare(const Shape& shape, bool withBody) {
  // Searches from the newest spare back, so the oldest are the ones left to be dropped when the
  // list is full.
  for (auto it = spares_.rbegin(); it != spares_.rend(); ++it) {
    const Slot& spare = **it;
    // A slot's object is either a rigid body or a plain collision object for good, so the two
    // kinds cannot stand in for each other.
    if ((spare.body != nullptr) != withBody || !SameShape(spare.source, shape)) continue;
    std::unique_ptr<Slot> taken = std::move(*it);
    // The base of a reverse iterator lies one past its element, so the next one's base is the
    // element itself. Erasing keeps the rest in order of age, which removeCollider relies on.
    spares_.erase(std::next(it).base());
    return taken;
  }
  return nullptr;
}

// Puts a slot, new or spare, into the state a fresh one of this description starts in.
void PhysicsWorld::setUpAgain(Slot& slot, const ColliderDesc& desc, const BodyDesc* bodyDesc) {
  const btTransform transform(ToBt(glm::normalize(desc.rotation)), ToBt(desc.position));
  btCollisionObject& object = *slot.object;
  // These are starting values; create overwrites enabled, trigger and constraints from the
  // description once the slot has its id.
  slot.enabled = true;
  slot.inWorld = false;
  slot.trigger = false;
  slot.kinematic = false;
  slot.useGravity = true;
  slot.mass = 1.0f;
  slot.constraints = ConstraintNone;
  slot.preStepVelocity = glm::vec3(0.0f);
  // Replaces all flags, so a spare that was a trigger loses its no-contact bit. For a body,
  // setKinematic takes the static bit off again.
  object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  // The forced call is needed for a spare body: it still carries DISABLE_DEACTIVATION, which the
  // ordinary setter will not replace.
  object.forceActivationState(ACTIVE_TAG);
  object.setDeactivationTime(0.0f);
  object.setHitFraction(1.0f);
  object.setIslandTag(-1);
  object.setCompanionId(-1);
  // Switches swept collision off, as a spare may have been a continuous body before.
  object.setCcdMotionThreshold(0.0f);
  object.setCcdSweptSphereRadius(0.0f);
  object.setInterpolationLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
  object.setInterpolationAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
  if (!bodyDesc) {
    object.setWorldTransform(transform);
    object.setInterpolationWorldTransform(btTransform::getIdentity());
    return;
  }
  slot.kinematic = bodyDesc->isKinematic;
  slot.useGravity = bodyDesc->useGravity;
  slot.mass = std::max(minMass, bodyDesc->mass);
  btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, object.getCollisionShape());
  info.m_startWorldTransform = transform;
  info.m_linearDamping = bodyDesc->linearDamping;
  info.m_angularDamping = bodyDesc->angularDamping;
  ReusableBody& body = *slot.body;
  body.setUpAgain(info);
  // Every body stays awake: a sleeping body would stop reporting that it stays in a trigger.
  body.setActivationState(DISABLE_DEACTIVATION);
  // Keeps Bullet from giving the body the world's gravity when it is added; setUseGravity alone
  // decides what pulls it.
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  if (bodyDesc->continuous) {
    btVector3 center;
    btScalar radius = 0.0f;
    object.getCollisionShape()->getBoundingSphere(center, radius);
    // Sweeping starts once a step moves the body further than half its bounding radius. With a
    // bounding radius of 0.4, a move above 0.2 is swept with a sphere of radius 0.2.
    body.setCcdMotionThreshold(radius * 0.5f);
    body.setCcdSweptSphereRadius(radius * 0.5f);
  }
}

// Picks the filter group from the slot's current state. A change of trigger or kinematic state
// therefore has to take the object out and add it again.
void PhysicsWorld::addToWorld(Slot& slot) {
  if (slot.inWorld) return;
  int group = 0;
  int mask = everyGroup;
  if (slot.isDynamic()) {
    group = dynamicGroup;
  } else if (slot.body) {
    group = slot.trigger ? kinematicTriggerGroup : kinematicGroup;
    // A kinematic solid's mask is 1 + 8 + 16 = 25. It lacks 2 and 4, so it pairs with neither
    // static solids nor other kinematic solids, only with dynamic bodies and triggers.
    mask = slot.trigger ? everyGroup : dynamicGroup | kinematicTriggerGroup | staticTriggerGroup;
  } else {
    group = slot.trigger ? staticTriggerGroup : staticGroup;
    // Static solids and other static triggers are left out, so a trigger that never moves reports
    // nothing about the level it stands in.
    mask = slot.trigger ? dynamicGroup | kinematicGroup | kinematicTriggerGroup
                        : dynamicGroup | kinematicTriggerGroup;
  }
  if (slot.body) {
    // The step derives a kinematic body's velocity from the gap between this pose and the current
    // one. Without the reset, a move made while out of the world would count as one very fast
    // step.
    slot.body->setInterpolationWorldTransform(slot.body->getWorldTransform());
    bullet_->world.addRigidBody(slot.body, group, mask);
  } else {
    bullet_->world.addCollisionObject(slot.object.get(), group, mask);
  }
  slot.inWorld = true;
  // Joints are synced after the body has joined, and in removeFromWorld before it leaves, so the
  // body is in the world both times.
  if (slot.body) syncJointsOf(slot, false);
}

// Queues no events. Callers that want exits at once run endPairsOf first; setTrigger and
// setKinematic leave the pairs for the next step to compare.
void PhysicsWorld::removeFromWorld(Slot& slot) {
  if (!slot.inWorld) return;
  if (slot.body) {
    syncJointsOf(slot, true);
    bullet_->world.removeRigidBody(slot.body);
  } else {
    bullet_->world.removeCollisionObject(slot.object.get());
  }
  slot.inWorld = false;
}

// The order matters: vehicles, joints and pairs are all looked up through the id or its slot, so
// they go while both are live. The exit events wait in pendingEvents_ until drained.
void PhysicsWorld::removeCollider(ColliderId id) {
  Slot* slot = find(id);
  if (!slot) return;
  removeVehiclesOf(id);
  removeJointsOf(id);
  endPairsOf(id.slot());
  removeFromWorld(*slot);
  if (slot->body) dynamicListDirty_ = true;
  std::unique_ptr<Slot>& held = *slots_.find(id);
  if (!held->mesh) {
    // At 128 spares the one at the front, which has waited longest, is destroyed to make room.
    if (spares_.size() == maxSpares) spares_.erase(spares_.begin());
    spares_.push_back(std::move(held));
  }
  // Last, because from here on the id no longer finds anything.
  slots_.erase(id);
}

void PhysicsWorld::setEnabled(ColliderId id, bool enabled) {
  Slot* slot = find(id);
  if (!slot || slot->enabled == enabled) return;
  slot->enabled = enabled;
  if (enabled) {
    addToWorld(*slot);
  } else {
    // Queues the exits now instead of at the next step. Once enabled again, a collider that still
    // touches something gets a fresh Enter.
    endPairsOf(id.slot());
    removeFromWorld(*slot);
  }
  if (slot->body) dynamicListDirty_ = true;
}

bool PhysicsWorld::isEnabled(ColliderId id) const {
  const Slot* slot = find(id);
  return slot && slot->enabled;
}

void PhysicsWorld::setTrigger(ColliderId id, bool isTrigger) {
  Slot* slot = find(id);
  if (!slot || slot->trigger == isTrigger) return;
  // A disabled collider only has its flags changed; it must not slip into the world here.
  const bool wasInWorld = slot->inWorld;
  removeFromWorld(*slot);  // its filter group changes; the pair list sees the change as exit + enter
  slot->trigger = isTrigger;
  int flags = slot->object->getCollisionFlags();
  flags = isTrigger ? flags | btCollisionObject::CF_NO_CONTACT_RESPONSE
                    : flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
  slot->object->setCollisionFlags(flags);
  if (wasInWorld) addToWorld(*slot);
}

bool PhysicsWorld::isTrigger(ColliderId id) const {
  const Slot* slot = find(id);
  return slot && slot->trigger;
}

// The filter groups do not depend on the layer, so the object can stay in the world. Slot and
// Bullet object each hold a copy, and both must change together.
void PhysicsWorld::setLayer(ColliderId id, int layer) {
  Slot* slot = find(id);
  if (!slot || layer < 0 || layer >= Layers::Count) return;
  slot->layer = layer;
  slot->object->setUserIndex2(layer);
}

// Returns 0 for an unknown id, which is also a real layer; isValid tells the two apart.
int PhysicsWorld::layer(ColliderId id) const {
  const Slot* slot = find(id);
  return slot ? slot->layer : 0;
}

std::uint64_t PhysicsWorld::userData(ColliderId id) const {
  const Slot* slot = find(id);
  return slot ? slot->userData : 0;
}

void PhysicsWorld::setUserData(ColliderId id, std::uint64_t userData) {
  if (Slot* slot = find(id)) slot->userData = userData;
}

void PhysicsWorld::setPose(ColliderId id, glm::vec3 position, glm::quat rotation, Bounds bounds) {
  Slot* slot = find(id);
  if (!slot || !Finite(position)) return;
  const btTransform transform(ToBt(glm::normalize(rotation)), ToBt(position));
  slot->object->setWorldTransform(transform);
  // A kinematic body keeps its last pose as the interpolation start, so the step derives its velocity
  // from the move; anything else is teleported.
  if (slot->body && !slot->kinematic) slot->body->setInterpolationWorldTransform(transform);
  // With Bounds::AtStep the old bounding box stays in the broadphase until the next step, so a ray
  // cast before then still tests the old place.
  if (slot->inWorld && bounds == Bounds::Now) bullet_->world.updateSingleAabb(slot->object.get());
}

glm::vec3 PhysicsWorld::position(ColliderId id) const {
  const Slot* slot = find(id);
  return slot ? ToGlm(slot->object->getWorldTransform().getOrigin()) : glm::vec3(0.0f);
}

glm::quat PhysicsWorld::rotation(ColliderId id) const {
  const Slot* slot = find(id);
  return slot ? ToGlm(slot->object->getWorldTransform().getRotation()) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

bool PhysicsWorld::hasBody(ColliderId id) const {
  const Slot* slot = find(id);
  return slot && slot->body;
}

void PhysicsWorld::setVelocity(ColliderId id, glm::vec3 velocity) {
  Slot* slot = find(id);
  if (!slot || !slot->body || !Finite(velocity)) return;
  // Bullet's linear factor does not filter a velocity set directly, so frozen axes are zeroed
  // here.
  slot->body->setLinearVelocity(ToBt(velocity * AxisFactor(slot->constraints, FreezePositionX)));
}

glm::vec3 PhysicsWorld::velocity(ColliderId id) const {
  const Slot* slot = find(id);
  return slot && slot->body ? ToGlm(slot->body->getLinearVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::setAngularVelocity(ColliderId id, glm::vec3 radiansPerSecond) {
  Slot* slot = find(id);
  if (!slot || !slot->body || !Finite(radiansPerSecond)) return;
  slot->body->setAngularVelocity(ToBt(radiansPerSecond * AxisFactor(slot->constraints, FreezeRotationX)));
}

glm::vec3 PhysicsWorld::angularVelocity(ColliderId id) const {
  const Slot* slot = find(id);
  return slot && slot->body ? ToGlm(slot->body->getAngularVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::setConstraints(ColliderId id, unsigned constraints) {
  Slot* slot = find(id);
  if (!slot || !slot->body) return;
  // Bits outside FreezeAll are dropped.
  slot->constraints = constraints & FreezeAll;
  const glm::vec3 linear = AxisFactor(slot->constraints, FreezePositionX);
  const glm::vec3 angular = AxisFactor(slot->constraints, FreezeRotationX);
  // The factors keep forces and contacts from adding speed on a frozen axis in later steps.
  slot->body->setLinearFactor(ToBt(linear));
  slot->body->setAngularFactor(ToBt(angular));
  // A frozen axis stops at once rather than coasting on the velocity it had.
  slot->body->setLinearVelocity(slot->body->getLinearVelocity() * ToBt(linear));
  slot->body->setAngularVelocity(slot->body->getAngularVelocity() * ToBt(angular));
}

unsigned PhysicsWorld::constraints(ColliderId id) const {
  const Slot* slot = find(id);
  return slot ? slot->constraints : ConstraintNone;
}

// Also the last part of setting up a new body: create calls it before the body is in the world,
// and then it only sets mass, flags and gravity.
void PhysicsWorld::setKinematic(ColliderId id, bool isKinematic) {
  Slot* slot = find(id);
  if (!slot || !slot->body) return;
  const bool wasInWorld = slot->inWorld;
  removeFromWorld(*slot);  // the filter group changes
  slot->kinematic = isKinematic;
  btRigidBody& body = *slot->body;
  if (isKinematic) {
    // With zero mass no contact or force can push the body. slot->mass keeps the real value for a
    // later switch back.
    body.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
    body.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
    body.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
  } else {
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    body.getCollisionShape()->calculateLocalInertia(slot->mass, inertia);
    body.setMassProps(slot->mass, inertia);
  }
  // Zero mass marks a body static in Bullet; ours is kinematic instead, so the step moves it.
  const int flags = body.getCollisionFlags() &
                    ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  body.setCollisionFlags(isKinematic ? flags | btCollisionObject::CF_KINEMATIC_OBJECT : flags);
  body.updateInertiaTensor();
  // Has to follow setMassProps, because Bullet stores gravity as a force scaled by the mass.
  setUseGravity(id, slot->useGravity);
  dynamicListDirty_ = true;
  if (wasInWorld) addToWorld(*slot);
}

bool PhysicsWorld::isKinematic(ColliderId id) const {
  const Slot* slot = find(id);
  return slot && slot->kinematic;
}

void PhysicsWorld::setUseGravity(ColliderId id, bool useGravity) {
  Slot* slot = find(id);
  if (!slot || !slot->body) return;
  slot->useGravity = useGravity;
  // A kinematic body is not pulled, but its wish is remembered and takes effect when it turns
  // dynamic.
  const bool pulled = useGravity && !slot->kinematic;
  slot->body->setGravity(pulled ? bullet_->world.getGravity() : btVector3(0.0f, 0.0f, 0.0f));
}

bool PhysicsWorld::useGravity(ColliderId id) const {
  const Slot* slot = find(id);
  return slot && slot->useGravity;
}

void PhysicsWorld::setMass(ColliderId id, float mass) {
  Slot* slot = find(id);
  if (!slot || !slot->body || !std::isfinite(mass)) return;
  slot->mass = std::max(minMass, mass);
  // For a kinematic body the mass is only noted; setKinematic applies it when the body becomes
  // dynamic.
  if (!slot->kinematic) {
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    slot->body->getCollisionShape()->calculateLocalInertia(slot->mass, inertia);
    slot->body->setMassProps(slot->mass, inertia);
    slot->body->updateInertiaTensor();
    setUseGravity(id, slot->useGravity);  // Bullet stores gravity as a force scaled by mass
  }
}

float PhysicsWorld::mass(ColliderId id) const {
  const Slot* slot = find(id);
  return slot && slot->body ? slot->mass : 0.0f;
}

// Force and Acceleration act over the next step, Impulse and VelocityChange at once. For a mass of
// 2 and a force of 10, Acceleration applies a force of 20, Impulse adds 5 to the velocity and
// VelocityChange adds 10. Bodies that are not dynamic ignore it.
void PhysicsWorld::addForce(ColliderId id, glm::vec3 force, ForceMode mode) {
  Slot* slot = find(id);
  if (!slot || !slot->isDynamic() || !Finite(force)) return;
  btRigidBody& body = *slot->body;
  switch (mode) {
    case ForceMode::Force:
      body.applyCentralForce(ToBt(force));
      break;
    case ForceMode::Acceleration:
      body.applyCentralForce(ToBt(force * slot->mass));
      break;
    case ForceMode::Impulse:
      body.applyCentralImpulse(ToBt(force));
      break;
    case ForceMode::VelocityChange:
      // Unlike an impulse, a velocity set directly bypasses the linear factor, so it is applied by
      // hand to keep frozen axes still.
      body.setLinearVelocity(body.getLinearVelocity() + ToBt(force) * body.getLinearFactor());
      break;
  }
}

void PhysicsWorld::setGravity(glm::vec3 gravity) {
  bullet_->world.setGravity(ToBt(gravity));
  // The bodies opt out of world gravity, so each has to be given the new value. setUseGravity
  // reads it back from the world, which is why the world is set first.
  for (std::uint32_t i = 0; i < slots_.slotCount(); ++i) {
    if (!slots_.isLive(i)) continue;
    const Slot& slot = *slots_.at(i);
    if (slot.body) setUseGravity(slots_.keyAt(i), slot.useGravity);
  }
}

glm::vec3 PhysicsWorld::gravity() const { return ToGlm(bullet_->world.getGravity()); }

void PhysicsWorld::rebuildDynamicList() {
  dynamicBodies_.clear();
  for (std::uint32_t i = 0; i < slots_.slotCount(); ++i) {
    if (!slots_.isLive(i)) continue;
    const Slot& slot = *slots_.at(i);
    // A disabled body is not in Bullet's world, so its pose must not be reported as moved.
    if (slot.enabled && slot.isDynamic()) dynamicBodies_.push_back(slots_.keyAt(i));
  }
  dynamicListDirty_ = false;
}

void PhysicsWorld::step(float dt) {
  // The negated comparison also refuses NaN. A refused step leaves the pairs as they are and
  // queues no events.
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  // Must come before the loop, which uses each listed slot unchecked: after a removal the old list
  // may name a freed one.
  if (dynamicListDirty_) rebuildDynamicList();
  // Impact speeds are taken from before the step, since the solver has already resolved the contact.
  for (const ColliderId& id : dynamicBodies_) {
    Slot& slot = *slots_.at(id.slot());
    slot.preStepVelocity = ToGlm(slot.body->getLinearVelocity());
  }
  // With zero substeps Bullet advances once by exactly dt, instead of saving up time for fixed
  // steps of its own.
  bullet_->world.stepSimulation(dt, 0, dt);
  collectPairs();
}

// Reduces Bullet's manifolds to one sorted entry per touching pair, then compares that list with
// the previous step's to find what began, lasted and ended.
void PhysicsWorld::collectPairs() {
  currentPairs_.clear();
  btCollisionDispatcher& dispatcher = bullet_->dispatcher;
  const int manifolds = dispatcher.getNumManifolds();
  for (int m = 0; m < manifolds; ++m) {
    const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
    const int points = manifold->getNumContacts();
    int deepest = -1;
    // Distances are negative where shapes overlap. Points at 0.004 and -0.01 pick the second; a
    // lone point at 0.006 leaves deepest at -1, and the pair does not count as touching.
    float depth = touchDistance;
    for (int p = 0; p < points; ++p) {
      const float distance = manifold->getContactPoint(p).getDistance();
      if (distance < depth) {
        depth = distance;
        deepest = p;
      }
    }
    if (deepest < 0) continue;
    const auto s0 = static_cast<std::uint32_t>(manifold->getBody0()->getUserIndex());
    const auto s1 = static_cast<std::uint32_t>(manifold->getBody1()->getUserIndex());
    const Slot& a = *slots_.at(s0);
    const Slot& b = *slots_.at(s1);
    ContactKind kind = ContactKind::Trigger;
    if (!a.trigger && !b.trigger) {
      if (!a.isDynamic() && !b.isDynamic()) continue;  // kinematic against kinematic or static
      kind = ContactKind::Collision;
    }
    const btManifoldPoint& point = manifold->getContactPoint(deepest);
    // Bullet's normal lies on body 1 and points toward body 0; ours lies on b, the higher slot.
    const bool swapped = s0 > s1;
    // With body 0 in slot 7 and body 1 in slot 3, the normal is flipped to point toward slot 3,
    // and the point is taken from body 0, the higher slot.
    const glm::vec3 normal = ToGlm(point.m_normalWorldOnB) * (swapped ? -1.0f : 1.0f);
    const glm::vec3 where = ToGlm(swapped ? point.getPositionWorldOnA() : point.getPositionWorldOnB());
    // Slots 3 and 7 give the same key in either order, 3 in the upper half and 7 in the lower.
    // That makes pairs comparable from step to step.
    const std::uint64_t low = std::min(s0, s1);
    const std::uint64_t high = std::max(s0, s1);
    currentPairs_.push_back(Pair{(low << 32) | high, kind, where, normal, depth});
  }

  // Compound shapes can give one pair several manifolds; the deepest sorted first and is kept, and of
  // equally deep ones the same on every library (std::sort leaves the order of ties to each).
  std::sort(currentPairs_.begin(), currentPairs_.end(), [](const Pair& x, const Pair& y) {
    if (x.key != y.key) return x.key < y.key;
    if (x.depth != y.depth) return x.depth < y.depth;
    return std::tie(x.point.x, x.point.y, x.point.z) < std::tie(y.point.x, y.point.y, y.point.z);
  });
  currentPairs_.erase(std::unique(currentPairs_.begin(), currentPairs_.end(),
                                  [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                      currentPairs_.end());

  // Merges two lists that are both sorted by key and free of duplicates. If A and B touched before
  // and B and C touch now, A exits, B stays and C enters.
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < previousPairs_.size() || j < currentPairs_.size()) {
    if (j == currentPairs_.size() ||
        (i < previousPairs_.size() && previousPairs_[i].key < currentPairs_[j].key)) {
      pushEvent(previousPairs_[i].kind, ContactPhase::Exit, previousPairs_[i].key, &previousPairs_[i]);
      ++i;
    } else if (i == previousPairs_.size() || currentPairs_[j].key < previousPairs_[i].key) {
      pushEvent(currentPairs_[j].kind, ContactPhase::Enter, currentPairs_[j].key, &currentPairs_[j]);
      ++j;
    } else {
      const Pair& before = previousPairs_[i];
      const Pair& now = currentPairs_[j];
      if (before.kind != now.kind) {  // a collider became or stopped being a trigger
        pushEvent(before.kind, ContactPhase::Exit, before.key, &before);
        pushEvent(now.kind, ContactPhase::Enter, now.key, &now);
      } else if (now.kind == ContactKind::Trigger) {
        // Only triggers report staying; a lasting collision is silent between its Enter and its
        // Exit.
        pushEvent(now.kind, ContactPhase::Stay, now.key, &now);
      }
      ++i;
      ++j;
    }
  }
  // This step's pairs become the ones to compare with next time, and the old buffer is reused.
  previousPairs_.swap(currentPairs_);
}

// Reads ids and user data from the slots, so both colliders must still be in slots_ when it is
// called.
void PhysicsWorld::pushEvent(ContactKind kind, ContactPhase phase, std::uint64_t key, const Pair* pair) {
  const auto ia = static_cast<std::uint32_t>(key >> 32);
  const auto ib = static_cast<std::uint32_t>(key & 0xffffffffu);
  const Slot& a = *slots_.at(ia);
  const Slot& b = *slots_.at(ib);
  ContactEvent& event = pendingEvents_.emplace_back();
  event.kind = kind;
  event.phase = phase;
  event.a = slots_.keyAt(ia);
  event.b = slots_.keyAt(ib);
  event.userDataA = a.userData;
  event.userDataB = b.userData;
  if (phase == ContactPhase::Enter) {
    // A dynamic body counts with its speed from before the step, as the solver has already changed
    // the current one; a kinematic body with its present velocity, and a static collider with
    // zero. A body falling at 8 onto a floor thus reports 8, not the speed after the bounce.
    auto velocityOf = [](const Slot& s) {
      if (!s.body) return glm::vec3(0.0f);
      return s.kinematic ? ToGlm(s.body->getLinearVelocity()) : s.preStepVelocity;
    };
    event.relativeVelocity = velocityOf(a) - velocityOf(b);
  }
  // Trigger events carry no point or normal. For a collision's Exit these are the values of the
  // last step in which the pair touched.
  if (pair && kind == ContactKind::Collision) {
    event.point = pair->point;
    event.normal = pair->normal;
  }
}

// Reports the exits at once and forgets the pairs. Left in previousPairs_, they would exit a
// second time at the next step, perhaps in the name of a new collider that took over the slot.
void PhysicsWorld::endPairsOf(std::uint32_t slotIndex) {
  auto involves = [slotIndex](const Pair& pair) {
    return static_cast<std::uint32_t>(pair.key >> 32) == slotIndex ||
           static_cast<std::uint32_t>(pair.key & 0xffffffffu) == slotIndex;
  };
  for (const Pair& pair : previousPairs_) {
    if (involves(pair)) pushEvent(pair.kind, ContactPhase::Exit, pair.key, &pair);
  }
  previousPairs_.erase(std::remove_if(previousPairs_.begin(), previousPairs_.end(), involves),
                       previousPairs_.end());
}

// The span stays valid until the next call. Events queued while it is being read go to the other
// buffer, so PhysicsSystem::dispatch drains again until nothing is left.
std::span<const ContactEvent> PhysicsWorld::drainEvents() {
  deliveredEvents_.swap(pendingEvents_);
  pendingEvents_.clear();
  return deliveredEvents_;
}

namespace {

bool LayerAndKindPass(const btCollisionObject* object, std::uint32_t mask, TriggerQuery triggers) {
  const auto layer = static_cast<unsigned>(object->getUserIndex2());
  // One bit per layer: a mask of 5 lets layers 0 and 2 through.
  if (((mask >> layer) & 1u) == 0) return false;
  // Only triggers carry the no-contact flag, so this test is what leaves them out for
  // TriggerQuery::Ignore.
  return triggers == TriggerQuery::Hit || object->hasContactResponse();
}

struct ClosestCallback final : btCollisionWorld::ClosestRayResultCallback {
  ClosestCallback(const btVector3& from, const btVector3& to, std::uint32_t layerMask, TriggerQuery query)
      : ClosestRayResultCallback(from, to), mask(layerMask), triggers(query) {}
  // Asked for each candidate before the exact shape test. It replaces Bullet's own group check, so
  // rays ignore the filter groups and see static and moving colliders alike.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return LayerAndKindPass(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
  }
  std::uint32_t mask;
  TriggerQuery triggers;
};

struct AllCallback final : btCollisionWorld::RayResultCallback {
  AllCallback(std::uint32_t layerMask, TriggerQuery query, std::vector<RayHit>& hits, float rayLength,
              const btVector3& rayFrom, const btVector3& rayTo)
      : mask(layerMask), triggers(query), out(hits), length(rayLength), from(rayFrom), to(rayTo) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return LayerAndKindPass(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
    const btCollisionObject* object = result.m_collisionObject;
    m_collisionObject = object;
    const btVector3 normal = normalInWorldSpace
                                 ? result.m_hitNormalLocal
                                 : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    RayHit& hit = out.emplace_back();
    // Ids count from 1 while user indices count from 0. The generation and the user data are still
    // missing here; rayCastAll fills them in.
    hit.collider.index = static_cast<std::uint32_t>(object->getUserIndex()) + 1;
    hit.point = ToGlm(from.lerp(to, result.m_hitFraction));
    hit.normal = ToGlm(normal.length2() > 0.0f ? normal.normalized() : normal);
    hit.distance = result.m_hitFraction * length;
    // The fraction is never lowered, so Bullet does not cut the ray short at this hit.
    return m_closestHitFraction;  // keep looking past this hit
  }
  std::uint32_t mask;
  TriggerQuery triggers;
  std::vector<RayHit>& out;
  float length;
  btVector3 from;
  btVector3 to;
};

}  // namespace

// The direction need not have unit length. With (0, 0, 2) and a maxDistance of 10 the scale is 10
// / 2, and the ray ends 10 units ahead.
std::optional<RayHit> PhysicsWorld::rayCast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                            std::uint32_t mask, TriggerQuery triggers) const {
  const float lengthSquared =
      direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
  // A zero direction, a NaN or a distance of 0 or less means no hit. An infinite distance is
  // accepted and cut to maxRayLength.
  if (!(lengthSquared > 0.0f) || !Finite(origin) || !Finite(direction) || !(maxDistance > 0.0f)) {
    return std::nullopt;
  }
  const float length = std::min(maxDistance, maxRayLength);
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + direction * (length / std::sqrt(lengthSquared)));
  if (rayLog_) rayLog_->push_back({origin, ToGlm(to), false});
  ClosestCallback callback(from, to, mask, triggers);
  bullet_->world.rayTest(from, to, callback);
  if (!callback.hasHit()) return std::nullopt;
  const btCollisionObject* object = callback.m_collisionObject;
  const auto index = static_cast<std::uint32_t>(object->getUserIndex());
  const Slot& slot = *slots_.at(index);
  RayHit hit;
  hit.collider = slots_.keyAt(index);
  hit.userData = slot.userData;
  hit.point = ToGlm(callback.m_hitPointWorld);
  hit.normal = ToGlm(callback.m_hitNormalWorld.normalized());
  // The fraction is a share of the length after the cut, so this is in world units whatever the
  // direction's length.
  hit.distance = callback.m_closestHitFraction * length;
  return hit;
}

void PhysicsWorld::rayCastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance, std::uint32_t mask,
                              std::vector<RayHit>& out, TriggerQuery triggers) const {
  // Cleared before the checks, so a refused ray leaves an empty list and no hits of an earlier
  // cast. The caller's buffer keeps its capacity.
  out.clear();
  const float lengthSquared =
      direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
  if (!(lengthSquared > 0.0f) || !Finite(origin) || !Finite(direction) || !(maxDistance > 0.0f)) return;
  const float length = std::min(maxDistance, maxRayLength);
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + direction * (length / std::sqrt(lengthSquared)));
  if (rayLog_) rayLog_->push_back({origin, ToGlm(to), true});
  AllCallback callback(mask, triggers, out, length, from, to);
  bullet_->world.rayTest(from, to, callback);
  // A mesh reports every triangle it crosses; keep each collider's nearest hit.
  std::sort(out.begin(), out.end(), [](const RayHit& x, const RayHit& y) {
    // Groups the hits by collider with the nearest first, which is the one std::unique keeps
    // below.
    return x.collider.index != y.collider.index ? x.collider.index < y.collider.index
                                                : x.distance < y.distance;
  });
  out.erase(
      std::unique(out.begin(), out.end(),
                  [](const RayHit& x, const RayHit& y) { return x.collider.index == y.collider.index; }),
      out.end());
  for (RayHit& hit : out) {
    const Slot& slot = *slots_.at(hit.collider.slot());
    // Swaps the provisional index for the full id with its generation, once per collider that is
    // left.
    hit.collider = slots_.keyAt(hit.collider.slot());
    hit.userData = slot.userData;
  }
  // Equal distances keep one order on every library: std::sort leaves the order of ties to each.
  std::sort(out.begin(), out.end(), [](const RayHit& x, const RayHit& y) {
    // Nearest first is a promise to callers: CharacterController::clearAhead takes the first hit
    // that is not its own as the distance it may move.
    return x.distance != y.distance ? x.distance < y.distance : x.collider.index < y.collider.index;
  });
}

}  // namespace cm
