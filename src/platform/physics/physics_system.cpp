// The physics world's seam with the scene: pose sync, event delivery and ray casts that name colliders.
#include "platform/physics/physics_system.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/hook_guard.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace cm {
namespace {

std::uint64_t KeyOf(const Collider& collider) {
  return (static_cast<std::uint64_t>(collider.slotIndex()) << 32) | collider.slotGeneration();
}

// Every key in the world came from KeyOf, and a live (slot, generation) is the very collider it was
// made from, so the type holds without a cast check (as for Ref).
Collider* ColliderOf(std::uint64_t key) {
  return static_cast<Collider*>(Identified::Resolve(static_cast<std::uint32_t>(key >> 32),
                                                    static_cast<std::uint32_t>(key & 0xffffffffu)));
}

// Every live component of an active object hears it, enabled or not.
template <class Call>
void ToComponents(SceneObject& object, Call&& call) {
  if (!object.activeInHierarchy() || object.pendingRemoval()) return;
  const auto& components = object.components();
  // Handlers may add components; those hear from the next event on.
  const std::size_t count = components.size();
  for (std::size_t i = 0; i < count && i < components.size(); ++i) {
    Component& c = *components[i];
    if (!c.destroyed()) call(c);
  }
}

// A collider's events reach its object and, when it differs, the object of its rigid body.
template <class Call>
void ToOwners(Collider& collider, Call&& call) {
  SceneObject& own = collider.object();
  ToComponents(own, call);
  if (Rigidbody* body = collider.attachedRigidbody(); body && &body->object() != &own) {
    ToComponents(body->object(), call);
  }
}

}  // namespace

float Collision::relativeSpeed() const { return std::sqrt(glm::dot(relativeVelocity, relativeVelocity)); }

PhysicsSystem::PhysicsSystem() = default;
PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem& PhysicsSystem::Of(Engine& engine) {
  if (auto* system = engine.system<PhysicsSystem>()) return *system;
  return engine.addSystem<PhysicsSystem>();
}

PhysicsSystem::Kind PhysicsSystem::kindFor(const Collider& collider) const {
  const SceneObject& object = collider.object();
  if (Rigidbody* own = object.getComponent<Rigidbody>()) {
    Collider* carrier = own->bodyCollider();
    return carrier == nullptr || carrier == &collider ? Kind::Body : Kind::Follower;
  }
  if (collider.attachedRigidbody()) return Kind::Follower;
  return Kind::Static;
}

void PhysicsSystem::attach(Collider& collider) {
  if (!collider.id_) pending_.emplace_back(&collider);
}

void PhysicsSystem::flushPending() const {
  if (pending_.empty()) return;
  // Queries are const to their callers; joining the world is bookkeeping they need done first.
  auto& self = const_cast<PhysicsSystem&>(*this);
  // Inserting may queue more colliders; they wait in pending_ for the next flush, as before.
  self.joining_.swap(pending_);
  for (auto& ref : self.joining_) {
    Collider* collider = ref.get();
    if (collider && !collider->id_ && collider->isActiveAndEnabled()) self.insert(*collider);
  }
  self.joining_.clear();
}

void PhysicsSystem::insert(Collider& collider) {
  SceneObject& object = collider.object();
  Kind kind = kindFor(collider);
  try {
    ColliderDesc desc;
    desc.shape = collider.shape();
    desc.isTrigger = collider.isTrigger;
    desc.layer = object.layer();
    desc.position = object.position();
    desc.rotation = object.rotation();
    desc.userData = KeyOf(collider);
    // Level meshes stay put whatever they hang under.
    if (desc.shape.type == ShapeType::Mesh) kind = Kind::Static;
    Rigidbody* body = object.getComponent<Rigidbody>();
    if (kind == Kind::Body) {
      BodyDesc b;
      b.mass = body->mass;
      b.isKinematic = body->isKinematic;
      b.useGravity = body->useGravity;
      b.constraints = static_cast<unsigned>(body->constraints);
      b.linearDamping = std::clamp(body->drag, 0.0f, 1.0f);
      b.angularDamping = std::clamp(body->angularDrag, 0.0f, 1.0f);
      b.velocity = body->pendingVelocity_;
      collider.id_ = world_.addBody(desc, b);
      body->body_ = &collider;
    } else if (kind == Kind::Follower) {
      BodyDesc b;
      b.isKinematic = true;
      collider.id_ = world_.addBody(desc, b);
    } else {
      collider.id_ = world_.addCollider(desc);
    }
  } catch (const std::invalid_argument& e) {
    Log::Write("Collider on " + object.path() + " left out of the physics world: " + e.what());
    return;
  }
  const std::uint32_t slot = collider.id_.index;
  if (entries_.size() <= slot) entries_.resize(slot + 1);
  entries_[slot] = Entry{&collider, kind, object.transformVersion(), object.layer()};
}

void PhysicsSystem::detach(Collider& collider) {
  if (!collider.id_) return;
  const ColliderId id = collider.id_;
  collider.id_ = {};
  if (Rigidbody* body = collider.object().getComponent<Rigidbody>(); body && body->body_.get() == &collider) {
    body->pendingVelocity_ = world_.velocity(id);
    body->body_ = nullptr;
  }
  world_.removeCollider(id);
  // Whoever shared a trigger or a contact with it hears now, while the collider still exists.
  dispatch();
  entries_[id.index] = Entry{};
}

void PhysicsSystem::refresh(Collider& collider) {
  if (!collider.id_ || entries_[collider.id_.index].kind == kindFor(collider)) return;
  detach(collider);
  insert(collider);
}

void PhysicsSystem::rebuild(Collider& collider) {
  if (!collider.id_) return;
  detach(collider);
  insert(collider);
}

void PhysicsSystem::fixedStep(Engine&, float dt) {
  flushPending();
  // Objects that moved since the last step carry their colliders along (teleporting dynamic bodies).
  for (std::size_t slot = 1; slot < entries_.size(); ++slot) {
    Entry& entry = entries_[slot];
    if (!entry.collider) continue;
    const SceneObject& object = entry.collider->object();
    const ColliderId id = entry.collider->id_;
    if (object.transformVersion() != entry.version) {
      world_.setPose(id, object.position(), object.rotation(), PhysicsWorld::Bounds::AtStep);
      entry.version = object.transformVersion();
    }
    if (object.layer() != entry.layer) {
      world_.setLayer(id, object.layer());
      entry.layer = object.layer();
    }
  }
  world_.step(dt);
  for (const ColliderId& id : world_.dynamicBodies()) {
    Entry& entry = entries_[id.index];
    if (!entry.collider) continue;
    SceneObject& object = entry.collider->object();
    object.setPosition(world_.position(id));
    object.setRotation(world_.rotation(id));
    entry.version = object.transformVersion();
  }
  dispatch();
}

void PhysicsSystem::dispatch() {
  // A handler that switches a collider off adds exits while a list is being read; they follow it.
  if (dispatching_) return;
  // Handlers run guarded; the flag is cleared on every way out all the same, or dispatch would stop for good.
  struct Dispatching {
    bool& flag;
    explicit Dispatching(bool& f) : flag(f) { flag = true; }
    ~Dispatching() { flag = false; }
    Dispatching(const Dispatching&) = delete;
    Dispatching& operator=(const Dispatching&) = delete;
  } scope(dispatching_);
  for (;;) {
    const auto events = world_.drainEvents();
    if (events.empty()) break;
    for (const ContactEvent& event : events) deliver(event);
  }
}

void PhysicsSystem::deliver(const ContactEvent& event) {
  Collider* a = ColliderOf(event.userDataA);
  Collider* b = ColliderOf(event.userDataB);
  if (!a || !b) return;
  if (event.kind == ContactKind::Trigger) {
    auto tell = [&](Collider& self, Collider& other) {
      ToOwners(self, [&](Component& c) {
        switch (event.phase) {
          case ContactPhase::Enter:
            Guarded(c, "onTriggerEnter", [&] { c.onTriggerEnter(other); });
            break;
          case ContactPhase::Stay:
            Guarded(c, "onTriggerStay", [&] { c.onTriggerStay(other); });
            break;
          case ContactPhase::Exit:
            Guarded(c, "onTriggerExit", [&] { c.onTriggerExit(other); });
            break;
        }
      });
    };
    tell(*a, *b);
    // The first handler may have removed the second side from the world; it still hears the event.
    if (ColliderOf(event.userDataB) && ColliderOf(event.userDataA)) tell(*b, *a);
    return;
  }
  auto tell = [&](Collider& self, Collider& other, float sign) {
    Collision collision;
    collision.collider = &other;
    collision.object = &other.object();
    collision.rigidbody = other.attachedRigidbody();
    collision.relativeVelocity = event.relativeVelocity * sign;
    collision.point = event.point;
    collision.normal = event.normal * sign;
    ToOwners(self, [&](Component& c) {
      if (event.phase == ContactPhase::Enter)
        Guarded(c, "onCollisionEnter", [&] { c.onCollisionEnter(collision); });
      if (event.phase == ContactPhase::Exit)
        Guarded(c, "onCollisionExit", [&] { c.onCollisionExit(collision); });
    });
  };
  tell(*a, *b, 1.0f);
  if (ColliderOf(event.userDataB) && ColliderOf(event.userDataA)) tell(*b, *a, -1.0f);
}

RaycastHit PhysicsSystem::toHit(const RayHit& hit) const {
  RaycastHit out;
  out.collider = ColliderOf(hit.userData);
  if (out.collider) {
    out.object = &out.collider->object();
    out.rigidbody = out.collider->attachedRigidbody();
  }
  out.point = hit.point;
  out.normal = hit.normal;
  out.distance = hit.distance;
  return out;
}

std::optional<RaycastHit> PhysicsSystem::raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                 std::uint32_t mask, TriggerQuery triggers) const {
  flushPending();
  const auto hit = world_.rayCast(origin, direction, maxDistance, mask, triggers);
  if (!hit) return std::nullopt;
  return toHit(*hit);
}

std::vector<RaycastHit> PhysicsSystem::raycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                  std::uint32_t mask, TriggerQuery triggers) const {
  flushPending();
  world_.rayCastAll(origin, direction, maxDistance, mask, rayScratch_, triggers);
  std::vector<RaycastHit> out;
  out.reserve(rayScratch_.size());
  for (const RayHit& hit : rayScratch_) out.push_back(toHit(hit));
  return out;
}

}  // namespace cm
