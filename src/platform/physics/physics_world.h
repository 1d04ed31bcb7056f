// Collision, rigid bodies, trigger bookkeeping and ray casts, on top of Bullet.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/id.h"
#include "platform/core/layers.h"

class btDiscreteDynamicsWorld;

namespace cm {

inline constexpr float defaultRayLength = 2000.0f;

// Handle to one collider; reads invalid once the collider has been removed, even if its slot is reused.
struct ColliderTag;
using ColliderId = Id<ColliderTag>;

// Static level geometry. Shared, because several colliders may use one mesh.
struct TriangleMesh {
  std::vector<glm::vec3> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle
};

enum class ShapeType : std::uint8_t { Box, Sphere, Capsule, Mesh };

struct Shape {
  ShapeType type = ShapeType::Box;
  glm::vec3 halfExtents{0.5f};               // box
  float radius = 0.5f;                       // sphere, capsule
  float height = 2.0f;                       // capsule, end to end including both caps
  int axis = 1;                              // capsule: 0 x, 1 y, 2 z
  glm::vec3 center{0.0f};                    // offset from the owner's origin, in its own axes
  std::shared_ptr<const TriangleMesh> mesh;  // mesh; static colliders only

  static Shape Box(glm::vec3 halfExtents, glm::vec3 center = glm::vec3(0.0f));
  static Shape Sphere(float radius, glm::vec3 center = glm::vec3(0.0f));
  static Shape Capsule(float radius, float height, int axis = 1, glm::vec3 center = glm::vec3(0.0f));
  static Shape Mesh(std::shared_ptr<const TriangleMesh> mesh);
};

struct ColliderDesc {
  Shape shape;
  bool isTrigger = false;
  int layer = 0;  // 0 .. Layers::Count - 1
  bool enabled = true;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  std::uint64_t userData = 0;  // the scene layer's key for the owning component
};

// Per-axis freezing, in world axes.
enum Constraint : unsigned {
  ConstraintNone = 0,
  FreezePositionX = 1u << 0,
  FreezePositionY = 1u << 1,
  FreezePositionZ = 1u << 2,
  FreezeRotationX = 1u << 3,
  FreezeRotationY = 1u << 4,
  FreezeRotationZ = 1u << 5,
  FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
  FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
  FreezeAll = FreezePosition | FreezeRotation,
};

struct BodyDesc {
  float mass = 1.0f;  // kg; clamped to a small positive minimum
  bool isKinematic = false;
  bool useGravity = true;
  unsigned constraints = ConstraintNone;
  glm::vec3 velocity{0.0f};
  float linearDamping = 0.0f;
  float angularDamping = 0.05f;
  bool continuous = false;  // swept tests for small fast bodies (bullets)
};

enum class ForceMode : std::uint8_t { Force, Acceleration, Impulse, VelocityChange };

enum class ContactKind : std::uint8_t { Trigger, Collision };
enum class ContactPhase : std::uint8_t { Enter, Stay, Exit };

// One entry of the step's event list. Trigger pairs report Enter, Stay (every step while overlapping) and
// Exit; solid pairs report Enter and Exit. The pair is unordered: the scene layer tells both sides.
struct ContactEvent {
  ContactKind kind = ContactKind::Trigger;
  ContactPhase phase = ContactPhase::Enter;
  ColliderId a;
  ColliderId b;
  std::uint64_t userDataA = 0;
  std::uint64_t userDataB = 0;
  glm::vec3 relativeVelocity{0.0f};  // a's velocity minus b's, just before the step that made contact
  glm::vec3 point{0.0f};             // collisions: the deepest contact point
  glm::vec3 normal{0.0f};            // collisions: on b, pointing toward a

  [[nodiscard]] float relativeSpeed() const;
};

struct RayHit {
  ColliderId collider;
  std::uint64_t userData = 0;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
};

enum class TriggerQuery : std::uint8_t { Hit, Ignore };

// Handle to one ray-cast vehicle; reads invalid once it or its chassis collider has been removed.
struct VehicleTag;
using VehicleId = Id<VehicleTag>;

inline constexpr std::size_t maxWheels = 8;

struct WheelDesc {
  glm::vec3 connection{0.0f};         // top of the suspension, in the chassis' own axes
  float radius = 0.4f;                // units, > 0
  float suspensionRestLength = 0.3f;  // units, >= 0
  bool steered = false;
  bool driven = false;
};

// Wheels hang down (-y) from their connection points and roll along +z, the chassis' forward axis.
struct VehicleDesc {
  std::vector<WheelDesc> wheels;       // 1 .. maxWheels
  float suspensionStiffness = 20.0f;   // spring rate per kg of chassis, N/(m·kg)
  float suspensionCompression = 4.4f;  // damping while the spring shortens
  float suspensionRelaxation = 2.3f;   // damping while it lengthens
  float maxSuspensionTravel = 0.5f;    // units
  float frictionSlip = 3.0f;           // tyre grip: a wheel's force tops out at this × its load
  float rollInfluence = 0.1f;          // 0 .. 1: how much cornering forces roll the chassis
  // Stabiliser: turns the chassis back toward upright, as angular acceleration (rad/s² per radian of
  // roll or pitch), damped by uprightDamping (per second) of the roll and pitch rate. Yaw is left free.
  // Zero leaves the chassis to its wheels, as for a car; a two-track bike needs it to stand.
  float uprightStiffness = 0.0f;
  float uprightDamping = 0.0f;
};

struct VehicleControls {
  float engineForce = 0.0f;  // newtons, shared by the driven wheels; negative drives backwards
  float brakeForce = 0.0f;   // per wheel, >= 0
  float steering = 0.0f;     // radians at the steered wheels; positive turns right (toward +x facing +z)
};

// Handle to one joint; reads invalid once it or either of its bodies has been removed.
struct JointTag;
using JointId = Id<JointTag>;

// A ball joint: two bodies held together at one point, each free to turn about it. The pivots are in
// each owner's own axes, in world units (not scaled). The joint acts only while both bodies are in the
// world; switching one off takes the joint out until both are back.
struct JointDesc {
  ColliderId a;
  ColliderId b;
  glm::vec3 pivotA{0.0f};
  glm::vec3 pivotB{0.0f};
  bool collideConnected = false;  // whether the two joined shapes still push each other apart
};

struct WorldSettings {
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(const WorldSettings& settings = {});
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // A collider with no body is static: it never moves unless the caller moves it.
  // Throws std::invalid_argument for a bad shape (non-positive size, broken mesh, layer out of range).
  ColliderId addCollider(const ColliderDesc& collider);
  // A collider carried by a rigid body. Mesh shapes cannot have a body.
  ColliderId addBody(const ColliderDesc& collider, const BodyDesc& body);
  // Reports Exit for every pair the collider was part of.
  void removeCollider(ColliderId id);
  [[nodiscard]] bool isValid(ColliderId id) const noexcept;

  // Switching off takes the collider out of the world at once (Exit for its pairs); switching on puts it
  // back, so a pair that still overlaps reports Enter at the next step.
  void setEnabled(ColliderId id, bool enabled);
  [[nodiscard]] bool isEnabled(ColliderId id) const;
  void setTrigger(ColliderId id, bool isTrigger);
  [[nodiscard]] bool isTrigger(ColliderId id) const;
  void setLayer(ColliderId id, int layer);
  [[nodiscard]] int layer(ColliderId id) const;
  [[nodiscard]] std::uint64_t userData(ColliderId id) const;
  void setUserData(ColliderId id, std::uint64_t userData);

  // World pose of the collider's owner (the shape's centre offset is applied inside). Queries see it at
  // once; moved with Bounds::AtStep, the broadphase catches up in the next step (which refreshes every
  // object's bounds anyway), so a sync made right before stepping does not refresh them twice.
  enum class Bounds { Now, AtStep };
  void setPose(ColliderId id, glm::vec3 position, glm::quat rotation, Bounds bounds = Bounds::Now);
  [[nodiscard]] glm::vec3 position(ColliderId id) const;
  [[nodiscard]] glm::quat rotation(ColliderId id) const;

  // Rigid bodies. Calls on a collider without a body are ignored and read zero.
  [[nodiscard]] bool hasBody(ColliderId id) const;
  void setVelocity(ColliderId id, glm::vec3 velocity);
  [[nodiscard]] glm::vec3 velocity(ColliderId id) const;
  void setAngularVelocity(ColliderId id, glm::vec3 radiansPerSecond);
  [[nodiscard]] glm::vec3 angularVelocity(ColliderId id) const;
  void setConstraints(ColliderId id, unsigned constraints);
  [[nodiscard]] unsigned constraints(ColliderId id) const;
  void setKinematic(ColliderId id, bool isKinematic);
  [[nodiscard]] bool isKinematic(ColliderId id) const;
  void setUseGravity(ColliderId id, bool useGravity);
  [[nodiscard]] bool useGravity(ColliderId id) const;
  void setMass(ColliderId id, float mass);
  [[nodiscard]] float mass(ColliderId id) const;
  void addForce(ColliderId id, glm::vec3 force, ForceMode mode = ForceMode::Force);

  // Bodies that the step moves (dynamic, enabled), for copying poses back to their owners.
  [[nodiscard]] std::span<const ColliderId> dynamicBodies() const { return dynamicBodies_; }

  void setGravity(glm::vec3 gravity);
  [[nodiscard]] glm::vec3 gravity() const;

  // One fixed step of dt seconds, then the step's contact events are added to the pending list.
  void step(float dt);

  // Hands over the events gathered since the last call. The span stays valid until the next call, so
  // handlers may remove or switch off colliders while it is read; what that reports comes next time.
  std::span<const ContactEvent> drainEvents();

  // Closest hit along the ray within maxDistance on the layers of mask.
  [[nodiscard]] std::optional<RayHit> rayCast(glm::vec3 origin, glm::vec3 direction,
                                              float maxDistance = defaultRayLength,
                                              std::uint32_t mask = defaultRaycastMask,
                                              TriggerQuery triggers = TriggerQuery::Hit) const;
  // Every collider along the ray, nearest first, one hit per collider. Reuses out's storage.
  void rayCastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance, std::uint32_t mask,
                  std::vector<RayHit>& out, TriggerQuery triggers = TriggerQuery::Hit) const;

  // Ray-cast vehicles: a dynamic body carried on wheels whose rays hit everything solid but the chassis
  // and the ignore-ray-cast layer. The vehicle only works while its chassis is dynamic and enabled.
  // Throws std::invalid_argument when the chassis is not a body or the wheels are out of range.
  VehicleId addVehicle(ColliderId chassis, const VehicleDesc& vehicle);
  void removeVehicle(VehicleId id);
  [[nodiscard]] bool isValid(VehicleId id) const noexcept;
  // Kept until changed; non-finite values are ignored.
  void setVehicleControls(VehicleId id, const VehicleControls& controls);
  // Units per second along the chassis' forward axis; negative while rolling backwards.
  [[nodiscard]] float vehicleForwardSpeed(VehicleId id) const;
  [[nodiscard]] int vehicleWheelsOnGround(VehicleId id) const;

  // Throws std::invalid_argument unless a and b are two different colliders that carry bodies, or when a
  // pivot is not finite.
  JointId addJoint(const JointDesc& joint);
  void removeJoint(JointId id);
  [[nodiscard]] bool isValid(JointId id) const noexcept;

  [[nodiscard]] std::size_t colliderCount() const noexcept { return slots_.size(); }

  // The Bullet world underneath, for measurements against the raw library.
  [[nodiscard]] btDiscreteDynamicsWorld& bulletWorld() noexcept;
  // Every ray query's segment goes into the list while one is set, so a benchmark can replay a frame's
  // queries through Bullet alone. Null (the default) records nothing.
  struct RaySegment {
    glm::vec3 from;
    glm::vec3 to;
    bool allHits;
  };
  void recordRays(std::vector<RaySegment>* into) noexcept { rayLog_ = into; }

 private:
  struct Slot;
  struct Pair {
    std::uint64_t key;  // lower slot in the high half
    ContactKind kind;
    glm::vec3 point;
    glm::vec3 normal;
    float depth;
  };

  Slot* find(ColliderId id);
  const Slot* find(ColliderId id) const;
  ColliderId create(const ColliderDesc& collider, const BodyDesc* body);
  static std::unique_ptr<Slot> build(const ColliderDesc& collider, const BodyDesc* body);
  std::unique_ptr<Slot> takeSpare(const Shape& shape, bool withBody);
  static void setUpAgain(Slot& slot, const ColliderDesc& collider, const BodyDesc* body);
  void addToWorld(Slot& slot);
  void removeFromWorld(Slot& slot);
  void endPairsOf(std::uint32_t slotIndex);
  void pushEvent(ContactKind kind, ContactPhase phase, std::uint64_t key, const Pair* pair);
  void rebuildDynamicList();
  void collectPairs();
  struct VehicleSlot;
  VehicleSlot* find(VehicleId id);
  const VehicleSlot* find(VehicleId id) const;
  void removeVehiclesOf(ColliderId chassis);

  struct Bullet;
  std::unique_ptr<Bullet> bullet_;
  SlotMap<ColliderTag, std::unique_ptr<Slot>> slots_;
  // Removed colliders' slots with their Bullet shape and body, out of Bullet's world, oldest first: a
  // collider switched off and on again (every pooled shot) takes one back instead of allocating.
  std::vector<std::unique_ptr<Slot>> spares_;
  std::vector<ColliderId> dynamicBodies_;
  bool dynamicListDirty_ = false;

  // Sorted by key; the current step's pairs are compared with the last step's.
  std::vector<Pair> previousPairs_;
  std::vector<Pair> currentPairs_;
  std::vector<ContactEvent> pendingEvents_;
  std::vector<ContactEvent> deliveredEvents_;

  SlotMap<VehicleTag, std::unique_ptr<VehicleSlot>> vehicles_;
  // Removed vehicles' slots, kept for the next vehicle as spares_ are for colliders.
  static constexpr std::size_t maxSpareVehicles = 64;
  std::vector<std::unique_ptr<VehicleSlot>> spareVehicles_;
  struct JointSlot;
  // Joints of a collider go into Bullet's world after it and leave before it.
  void syncJointsOf(const Slot& slot, bool leaving);
  void removeJointsOf(ColliderId id);
  SlotMap<JointTag, std::unique_ptr<JointSlot>> joints_;
  std::vector<RaySegment>* rayLog_ = nullptr;
};

}  // namespace cm
