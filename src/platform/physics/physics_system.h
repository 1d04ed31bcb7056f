// Ties the scene's colliders and rigid bodies to the physics world, steps it and delivers its events.
#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/engine_system.h"
#include "platform/core/ref.h"
#include "platform/physics/physics_world.h"

namespace cm {

class Collider;
class Rigidbody;
class SceneObject;

// What a collision callback learns about the other side.
struct Collision {
  Collider* collider = nullptr;      // the other collider
  SceneObject* object = nullptr;     // its object
  Rigidbody* rigidbody = nullptr;    // its rigid body, or null
  glm::vec3 relativeVelocity{0.0f};  // this side's velocity minus the other's, just before impact
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};  // points from the other side toward this one

  [[nodiscard]] float relativeSpeed() const;
};

struct RaycastHit {
  Collider* collider = nullptr;
  SceneObject* object = nullptr;
  Rigidbody* rigidbody = nullptr;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
};

class PhysicsSystem : public EngineSystem {
 public:
  PhysicsSystem();
  ~PhysicsSystem() override;

  // The engine's physics system, added on first use.
  static PhysicsSystem& Of(Engine& engine);

  // Poses of moved objects go into the world, the world steps, bodies' poses come back to their objects,
  // then trigger and collision callbacks run. Callbacks reach every component of the collider's object
  // and of its rigid body's object, enabled or not, as long as the object is active: a component that
  // must not react before it started checks that itself.
  void fixedStep(Engine& engine, float dt) override;

  // Closest hit within maxDistance on the layers of mask, or none.
  [[nodiscard]] std::optional<RaycastHit> raycast(glm::vec3 origin, glm::vec3 direction,
                                                  float maxDistance = defaultRayLength,
                                                  std::uint32_t mask = defaultRaycastMask,
                                                  TriggerQuery triggers = TriggerQuery::Hit) const;
  // Every collider along the ray, nearest first.
  [[nodiscard]] std::vector<RaycastHit> raycastAll(glm::vec3 origin, glm::vec3 direction,
                                                   float maxDistance = defaultRayLength,
                                                   std::uint32_t mask = defaultRaycastMask,
                                                   TriggerQuery triggers = TriggerQuery::Hit) const;

  [[nodiscard]] PhysicsWorld& world() { return world_; }
  [[nodiscard]] const PhysicsWorld& world() const { return world_; }

  // Called by colliders and rigid bodies as they come and go. A collider joins the world at the next
  // step or query, so settings made right after it was added (in code or by a loader) count.
  void attach(Collider& collider);
  void detach(Collider& collider);
  // Re-creates the collider in the world when a rigid body appeared or went away.
  void refresh(Collider& collider);
  // Re-creates it whatever changed: its size, its scale.
  void rebuild(Collider& collider);

 private:
  enum class Kind : std::uint8_t { Static, Body, Follower };
  struct Entry {
    Collider* collider = nullptr;  // valid while attached; detach runs before the collider goes
    Kind kind = Kind::Static;
    std::uint64_t version = 0;  // the owner's transform version the world last saw
    int layer = 0;
  };

  [[nodiscard]] Kind kindFor(const Collider& collider) const;
  void flushPending() const;
  void insert(Collider& collider);
  [[nodiscard]] RaycastHit toHit(const RayHit& hit) const;
  void dispatch();
  void deliver(const ContactEvent& event);

  PhysicsWorld world_;
  std::vector<Entry> entries_;  // by world slot
  mutable std::vector<RayHit> rayScratch_;
  mutable std::vector<Ref<Collider>> pending_;
  mutable std::vector<Ref<Collider>> joining_;  // the batch being inserted; swapped, so both keep capacity
  bool dispatching_ = false;
};

}  // namespace cm
