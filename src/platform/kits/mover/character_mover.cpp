// The root-motion mover: animator floats from a wanted velocity, and the motion they stand for.
#include "platform/kits/mover/character_mover.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/rotation_math.h"
#include "platform/media/animator.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace cm {
namespace {

// Turns a wanted direction into animator floats and carries the character at the pace those floats
// stand for. Move records the request in life_, the state that the other methods share, and writes
// the animator; the ticks then act on it. Each update turns the body first, then one of three
// carriers applies: a steering agent, which is only given its pace, a dynamic body with a
// collider, driven in fixedUpdate, or the mover itself, which sets the position. Speed is read
// back from the animator where it has the parameter, so motion follows the blended animation
// rather than the raw request.
constexpr const char* forwardParameter = "Forward";
constexpr const char* turnParameter = "Turn";
constexpr float stillEnough = 1e-4f;  // a wanted speed below this is standing

// Yaw 0 looks along +z and 90 along +x, hence x comes first in atan2.
float YawOf(glm::vec3 direction) { return glm::degrees(std::atan2(direction.x, direction.z)); }

// Signed shortest turn from one yaw to another, in (-180, 180].
float DeltaAngle(float from, float to) {
  // fmod keeps the sign of its dividend, so d lies strictly between -360 and 360 and one
  // correction is enough. From 350 to 10 gives -340, which becomes 20.
  float d = std::fmod(to - from, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void CharacterMover::Describe(TypeBuilder<CharacterMover>& t) {
  t.field("walkSpeed", &CharacterMover::walkSpeed)
      .field("runSpeed", &CharacterMover::runSpeed)
      .field("turnSpeed", &CharacterMover::turnSpeed)
      .field("crouchScale", &CharacterMover::crouchScale)
      .field("jumpSpeed", &CharacterMover::jumpSpeed)
      .field("gravity", &CharacterMover::gravity)
      .field("groundProbe", &CharacterMover::groundProbe)
      .field("stepHeight", &CharacterMover::stepHeight)
      .field("startRunning", &CharacterMover::startRunning);
}

CharacterMover::CharacterMover() { wantTicks(TickUpdate | TickFixedUpdate); }

void CharacterMover::awake() {
  // A pooled copy wakes again for its next life: nothing of the last one (its pace, its facing, handles
  // into its old components) may carry over, and start must find its parts anew.
  life_ = {};
}

void CharacterMover::start() {
  // Move may come first, from a component that started before us.
  if (life_.started) return;
  // The animator may sit on a child, while the agent and the body are looked for on this object
  // only.
  life_.animator = object().getComponentInChildren<Animator>();
  life_.agent = object().getComponent<NavMeshAgent>();
  if (Rigidbody* body = object().getComponent<Rigidbody>()) {
    life_.body = body;
    // Or-ing the flag in keeps the constraints that the body already had.
    body->setConstraints(static_cast<unsigned>(body->constraints) | FreezeRotation);
  }
  life_.wantedYaw = EulerAngles(object().rotation()).y;
  life_.started = true;
  if (NavMeshAgent* agent = steeringAgent()) paceAgent(*agent);
}

// Before start the handles are still empty; start paces the agent itself once it has them.
void CharacterMover::onEnable() {
  if (!life_.started) return;
  if (NavMeshAgent* agent = steeringAgent()) paceAgent(*agent);
}

void CharacterMover::onDisable() {
  life_.forward = 0.0f;
  life_.turn = 0.0f;
  life_.hasWanted = false;
  life_.jumpRequested = false;
  life_.verticalSpeed = 0.0f;
  writeAnimator();
  // Only the horizontal speed is stopped; the vertical part stays, so a body switched off in
  // mid-air goes on falling.
  if (Rigidbody* body = life_.body.get(); body && !body->isKinematic) {
    const glm::vec3 v = body->velocity();
    body->setVelocity({0.0f, v.y, 0.0f});
  }
  if (NavMeshAgent* agent = steeringAgent()) paceAgent(*agent);
}

void CharacterMover::Move(glm::vec3 move, bool crouch, bool jump) {
  // A request while disabled is dropped, so the zeros written by onDisable stay in place.
  if (!enabled()) return;
  if (!life_.started) start();
  glm::vec3 planar(move.x, 0.0f, move.z);
  // One NaN or infinite component would spread into the yaw and the animator floats, so such a
  // request counts as standing.
  if (!Finite(planar)) planar = glm::vec3(0.0f);
  // Shorter inputs keep their length for a slower pace: (0.3, 0, 0.4) gives 0.5, while (3, 0, 4)
  // is cut from 5 to 1.
  const float amount = std::min(1.0f, glm::length(planar));
  if (amount > stillEnough) {
    life_.wantedYaw = YawOf(planar);
    life_.hasWanted = true;
    const float delta = DeltaAngle(EulerAngles(object().rotation()).y, life_.wantedYaw);
    // With a full input 60 degrees off the facing, turn is 0.33 and forward is cos 60 = 0.5; from
    // 90 degrees on, forward is 0.
    life_.turn = delta / 180.0f;
    // Walk on only as far as the way ahead agrees with the way wanted: a target behind turns in place.
    life_.forward = amount * std::max(0.0f, std::cos(glm::radians(delta)));
  } else {
    life_.hasWanted = false;
    life_.turn = 0.0f;
    life_.forward = 0.0f;
  }
  life_.crouching = crouch;
  if (crouch) life_.forward *= std::clamp(crouchScale, 0.0f, 1.0f);
  // Comes after the crouch scaling so that it overrides both that and the turn in place.
  if (startRunning) life_.forward = 1.0f;
  // Only ever set here, so a later Move without a jump can't cancel a request before a physics
  // step or an update has seen it.
  if (jump) life_.jumpRequested = true;
  writeAnimator();
}

void CharacterMover::writeAnimator() {
  Animator* animator = life_.animator.get();
  if (!animator) return;
  // Each parameter is checked first, so a controller that has only some of them still works.
  if (animator->hasParameter(forwardParameter)) animator->setFloat(forwardParameter, life_.forward);
  if (animator->hasParameter(turnParameter)) animator->setFloat(turnParameter, life_.turn);
  if (animator->hasParameter("Crouch")) animator->setBool("Crouch", life_.crouching);
  if (animator->hasParameter("OnGround")) animator->setBool("OnGround", life_.grounded);
}

float CharacterMover::animatedForward() const {
  // The clip's pace is what the animator holds, which may lag or blend what Move asked for.
  if (const Animator* animator = life_.animator.get(); animator && animator->hasParameter(forwardParameter))
    return animator->getFloat(forwardParameter);
  return life_.forward;
}

// Two straight pieces meet at 0.5. With walk 1.5 and run 4, 0.25 gives 0.75 and 0.75 gives 2.75. A
// run speed set below the walk speed is raised to it, so the pace never drops as the float grows.
float CharacterMover::rootSpeed() const {
  const float f = std::clamp(animatedForward(), 0.0f, 1.0f);
  const float walk = std::max(0.0f, walkSpeed);
  const float run = std::max(walk, runSpeed);
  if (f <= 0.5f) return walk * f * 2.0f;
  return walk + (run - walk) * (f - 0.5f) * 2.0f;
}

// Asks the carriers in the same order as update, so the answer comes from whichever one is moving
// the body.
glm::vec3 CharacterMover::velocity() const {
  if (NavMeshAgent* agent = steeringAgent()) return agent->velocity();
  if (const Rigidbody* body = life_.body.get(); body && body->bodyCollider() && !body->isKinematic)
    return body->velocity();
  return object().forward() * rootSpeed() + glm::vec3(0.0f, life_.verticalSpeed, 0.0f);
}

// Null also when the agent is inactive or leaves the position alone; the body or the mover itself
// then takes over.
NavMeshAgent* CharacterMover::steeringAgent() const {
  NavMeshAgent* agent = life_.agent.get();
  return agent && agent->isActiveAndEnabled() && agent->updatePosition ? agent : nullptr;
}

void CharacterMover::paceAgent(NavMeshAgent& agent) const {
  float pace = startRunning ? runSpeed : walkSpeed;
  if (!isActiveAndEnabled()) pace = 0.0f;
  pace = std::max(0.0f, pace);
  if (agent.speed != pace) agent.setSpeed(pace);
}

void CharacterMover::turnTowardWanted(float dt) {
  if (!life_.hasWanted) return;
  const float yaw = EulerAngles(object().rotation()).y;
  const float step = std::max(0.0f, turnSpeed) * dt;
  // The clamp stops the turn exactly at the wanted yaw instead of swinging past it. At 360 degrees
  // per second and a 0.02 s frame, the step is at most 7.2 degrees.
  const float turn = std::clamp(DeltaAngle(yaw, life_.wantedYaw), -step, step);
  if (turn != 0.0f) object().setRotation(FromEuler({0.0f, yaw + turn, 0.0f}));
}

bool CharacterMover::probeGround(float& groundY) const {
  // The reach grows with the fall so that a fast one can't pass through the ground between frames.
  // Falling at 30 for 0.02 s covers 0.6, more than a groundProbe of 0.3, so with a stepHeight of
  // 0.4 the ray is 1.0 long.
  const float reach = std::max(0.0f, stepHeight) +
                      std::max(std::max(0.0f, groundProbe), -life_.verticalSpeed * engine().time().deltaTime);
  const glm::vec3 from = object().position() + glm::vec3(0.0f, std::max(0.0f, stepHeight), 0.0f);
  // The probe starts inside our own collider, if any: skip what belongs to us.
  for (const RaycastHit& hit : PhysicsSystem::Of(engine()).raycastAll(
           from, glm::vec3(0, -1, 0), reach, defaultRaycastMask, TriggerQuery::Ignore))
    if (hit.object && hit.object != &object() && !hit.object->isChildOf(object())) {
      groundY = hit.point.y;
      return true;
    }
  return false;
}

void CharacterMover::update() {
  const float dt = engine().time().deltaTime;
  if (startRunning) {
    Log::Write("StartingRunning");
    life_.forward = 1.0f;
    writeAnimator();
  }
  turnTowardWanted(dt);
  if (NavMeshAgent* agent = steeringAgent()) {
    // Repeated each frame so that a changed speed setting or startRunning reaches the agent.
    paceAgent(*agent);
    return;
  }
  if (const Rigidbody* body = life_.body.get(); body && body->bodyCollider() && !body->isKinematic) return;

  // Carried by the mover itself: root motion along the facing, then gravity against the ground probe.
  glm::vec3 position = object().position() + object().forward() * (rootSpeed() * dt);
  float groundY = 0.0f;
  // While rising the probe is skipped; otherwise the ground still within reach would pull a jump
  // back down on its next frame.
  const bool onGround = life_.verticalSpeed <= 0.0f && probeGround(groundY);
  if (onGround) {
    position.y = groundY;
    life_.verticalSpeed = life_.jumpRequested ? std::max(0.0f, jumpSpeed) : 0.0f;
  } else {
    // Speed changes before the position does, so the first falling frame already moves the body
    // down.
    life_.verticalSpeed -= std::max(0.0f, gravity) * dt;
  }
  position.y += life_.verticalSpeed * dt;
  // The frame of the take-off already counts as airborne.
  life_.grounded = onGround && life_.verticalSpeed <= 0.0f;
  // A jump asked for in the air is dropped, not kept for the landing.
  life_.jumpRequested = false;
  object().setPosition(position);
}

void CharacterMover::fixedUpdate() {
  if (steeringAgent()) return;
  Rigidbody* body = life_.body.get();
  if (!body || !body->bodyCollider() || body->isKinematic) return;
  float groundY = 0.0f;
  life_.grounded = probeGround(groundY);
  const glm::vec3 planar = object().forward() * rootSpeed();
  // The vertical speed is passed through unchanged except at a jump, because overwriting it would
  // cancel the world's gravity.
  float vertical = body->velocity().y;
  if (life_.jumpRequested && life_.grounded) vertical = std::max(0.0f, jumpSpeed);
  life_.jumpRequested = false;
  body->setVelocity({planar.x, vertical, planar.z});
}

}  // namespace cm
