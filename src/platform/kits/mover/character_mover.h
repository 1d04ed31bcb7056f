// The root-motion mover of characters that walk by animation, such as pedestrians.
#pragma once

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/ref.h"

namespace cm {

class Animator;
class NavMeshAgent;
class Rigidbody;

// Move() turns a wanted world velocity into the animator floats "Forward" (0 standing, 0.5 walking,
// 1 running) and "Turn" (-1 .. 1, a half turn either way); the body then moves along its facing by
// the speed that "Forward" stands for, as a walk or run clip's root motion would carry it.
//
// How the body is carried, by what it has on its object:
// - a NavMeshAgent with position updates on: the body follows the agent's next position (the crowd
//   keeps its path and avoidance). The mover turns the body and hands the agent its pace: the walk
//   speed, the run speed while startRunning, zero while the mover is switched off.
// - a dynamic Rigidbody: the mover sets its horizontal velocity each physics step; gravity is the
//   world's. Its rotation is frozen on start, since turning is the mover's.
// - neither: the mover moves the object itself, falling under `gravity` until the ground probe
//   finds something solid below the feet, then standing on it.
class CharacterMover : public Component {
 public:
  static void Describe(TypeBuilder<CharacterMover>& t);
  CharacterMover();

  // Designer settings.
  float walkSpeed = 1.5f;     // units per second at "Forward" 0.5 [Limit: >= 0]
  float runSpeed = 4.0f;      // units per second at "Forward" 1 [Limit: >= walkSpeed]
  float turnSpeed = 360.0f;   // degrees per second, the most it turns toward the wanted way
  float crouchScale = 0.5f;   // "Forward" is scaled by this while crouching [Limit: 0 .. 1]
  float jumpSpeed = 4.0f;     // upward units per second at a jump, from the ground only
  float gravity = 9.81f;      // units per second squared, when no rigid body falls for it
  float groundProbe = 0.3f;   // units below the feet that still count as standing [Limit: >= 0]
  float stepHeight = 0.4f;    // units above the feet where the probe starts, so it sees a kerb
  bool startRunning = false;  // run at full speed whatever Move asks; logs "StartingRunning" each frame

  // move: wanted velocity in world axes, its length capped at 1 (only the horizontal part counts).
  void Move(glm::vec3 move, bool crouch, bool jump);

  [[nodiscard]] float forwardAmount() const { return life_.forward; }
  [[nodiscard]] float turnAmount() const { return life_.turn; }
  [[nodiscard]] bool grounded() const { return life_.grounded; }
  // Units per second the root motion moves the body now, along its facing.
  [[nodiscard]] float rootSpeed() const;
  // The body's velocity now, for whatever takes its place (a ragdoll).
  [[nodiscard]] glm::vec3 velocity() const;

  void awake() override;
  void start() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;
  void fixedUpdate() override;

 private:
  [[nodiscard]] float animatedForward() const;
  [[nodiscard]] bool probeGround(float& groundY) const;
  [[nodiscard]] NavMeshAgent* steeringAgent() const;
  void writeAnimator();
  void turnTowardWanted(float dt);
  void paceAgent(NavMeshAgent& agent) const;

  // Everything one life of the mover keeps, set back as a whole when a pooled copy wakes again.
  struct Life {
    Ref<Animator> animator;
    Ref<Rigidbody> body;
    Ref<NavMeshAgent> agent;
    float forward = 0.0f;
    float turn = 0.0f;
    float wantedYaw = 0.0f;  // degrees; the way the last Move asked for
    bool hasWanted = false;
    bool crouching = false;
    bool jumpRequested = false;
    bool grounded = false;
    float verticalSpeed = 0.0f;  // only while the mover carries the body itself
    bool started = false;
  } life_;
};

}  // namespace cm
