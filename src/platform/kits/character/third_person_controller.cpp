// The on-foot character: stance, camera feed, movement through the physics world, health and ragdoll.
#include "platform/kits/character/third_person_controller.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/core/rotation_math.h"
#include "platform/input/virtual_input.h"
#include "platform/kits/character/character_camera.h"
#include "platform/kits/character/ragdoll.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace cm {
namespace {

// Moves the character from VirtualInput in two stages: update feeds the camera and records stance
// and jump presses each frame, and fixedUpdate turns them into yaw and velocity. start must come
// first, as it finds the body and the constraints that keep it upright. ActivateRagdoll, called
// directly or by fatal damage, sets `down_`, which suspends movement and stance but not the camera
// feed. RestoreFromRagdoll reverses that after `getUpDelay`, unless the character is dead.
float YawOf(glm::vec3 direction) { return glm::degrees(std::atan2(direction.x, direction.z)); }

// Signed shortest turn from one yaw to another, in (-180, 180].
float DeltaAngle(float from, float to) {
  // The remainder lies within (-360, 360), so one correction is enough: from 350 to 10 gives -340,
  // then +20.
  float d = std::fmod(to - from, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

}  // namespace

CharacterCamera* FindCharacterCamera(Engine& engine) { return engine.findObjectOfType<CharacterCamera>(); }

void ThirdPersonController::Describe(TypeBuilder<ThirdPersonController>& t) {
  t.field("walkSpeed", &ThirdPersonController::walkSpeed)
      .field("runSpeed", &ThirdPersonController::runSpeed)
      .field("crouchSpeed", &ThirdPersonController::crouchSpeed)
      .field("aimSpeed", &ThirdPersonController::aimSpeed)
      .field("turnSpeed", &ThirdPersonController::turnSpeed)
      .field("jumpSpeed", &ThirdPersonController::jumpSpeed)
      .field("maxHealth", &ThirdPersonController::maxHealth)
      .field("ragdoll", &ThirdPersonController::ragdoll)
      .field("ragdollFollow", &ThirdPersonController::ragdollFollow)
      .field("getUpDelay", &ThirdPersonController::getUpDelay)
      .field("topDown", &ThirdPersonController::topDown)
      .operation("TakeDamage", &ThirdPersonController::TakeDamage)
      .operation("ActivateRagdoll", &ThirdPersonController::ActivateRagdoll)
      .operation("RestoreFromRagdoll", &ThirdPersonController::RestoreFromRagdoll)
      .operation("SetAiming", &ThirdPersonController::SetAiming)
      .operation("SetCrouching", &ThirdPersonController::SetCrouching);
}

ThirdPersonController::ThirdPersonController() { wantTicks(TickUpdate | TickFixedUpdate); }

void ThirdPersonController::start() {
  health_ = maxHealth;
  if (Rigidbody* body = object().getComponent<Rigidbody>()) {
    // Kept beside the body so that the fall without a copy can lift the rotation freeze and
    // getting up can put back the same set, including constraints the body came with.
    body_ = body;
    // Upright always: turning is ours, not the solver's.
    standingConstraints_ = static_cast<unsigned>(body->constraints) | FreezeRotation;
    body->setConstraints(standingConstraints_);
  }
}

// CharacterCamera is not a Component, so the reference holds the component side and dynamic_cast
// crosses between the two. Once that reference is empty, the next call searches again.
CharacterCamera* ThirdPersonController::camera() {
  if (auto* c = dynamic_cast<CharacterCamera*>(camera_.get())) return c;
  CharacterCamera* found = FindCharacterCamera(engine());
  camera_ = dynamic_cast<Component*>(found);
  return found;
}

SceneObject* ThirdPersonController::cameraObject() {
  // Called for its side effect too: it refreshes `camera_`, which is read next.
  if (!camera()) return nullptr;
  Component* c = camera_.get();
  return c ? &c->object() : nullptr;
}

// Kept apart from the button: update combines the two, so releasing Aim does not end a stance
// requested here.
void ThirdPersonController::SetAiming(bool aiming) { aimRequested_ = aiming; }
// Writes the same flag the Crouch button toggles, so the next press reverses it.
void ThirdPersonController::SetCrouching(bool crouching) { crouching_ = crouching; }

void ThirdPersonController::update() {
  const VirtualInput& input = VirtualInput::Of(engine());
  CharacterCamera* cam = camera();
  // Comes before the `down_` test so the player can still look around while the character lies
  // down.
  if (cam) {
    cam->RotateCamera(input.axis(VirtualInput::LookX), input.axis(VirtualInput::LookY));
    cam->Zoom(input.axis(VirtualInput::ZoomAxis));
  }
  if (down_) return;
  if (input.buttonDown(VirtualInput::Crouch)) crouching_ = !crouching_;
  aiming_ = aimRequested_ || input.button(VirtualInput::Aim);
  // Latched, because a frame may pass without a fixed step; the next fixedUpdate consumes it.
  if (input.buttonDown(VirtualInput::Jump)) jumpRequested_ = true;
  updateStance();
}

void ThirdPersonController::updateStance() {
  std::string next = "Default";
  if (!topDown) {
    if (crouching_ && aiming_)
      next = "CrouchAim";
    else if (aiming_)
      next = "Aim";
    else if (crouching_)
      next = "Crouch";
  }
  // The camera hears of a stance only when it changes, not every frame.
  if (next == stateName_) return;
  stateName_ = std::move(next);
  if (CharacterCamera* cam = camera()) cam->ChangeState(stateName_, true);
}

bool ThirdPersonController::grounded() const {
  // Starts 0.1 above the origin and runs 0.25 down, so ground up to 0.15 below the origin counts.
  const glm::vec3 from = object().position() + glm::vec3(0.0f, 0.1f, 0.0f);
  // The ray starts inside our own capsule: skip what belongs to us.
  for (const RaycastHit& hit : PhysicsSystem::Of(engine()).raycastAll(
           from, glm::vec3(0, -1, 0), 0.25f, defaultRaycastMask, TriggerQuery::Ignore))
    if (hit.object && !hit.object->isChildOf(object()) && hit.object != &object()) return true;
  return false;
}

void ThirdPersonController::fixedUpdate() {
  if (down_) {
    jumpRequested_ = false;
    return;
  }
  const VirtualInput& input = VirtualInput::Of(engine());
  const float dt = engine().time().fixedDeltaTime;
  SceneObject* view = cameraObject();
  glm::vec3 forward = view ? view->forward() : object().forward();
  // Flattened so that a camera looking down does not shorten the walk or aim it into the ground.
  forward.y = 0.0f;
  // A view straight up or down leaves nothing to normalize, so the character's own facing stands
  // in.
  if (glm::dot(forward, forward) < 1e-8f) forward = object().forward();
  forward = glm::normalize(forward);
  // Forward turned a quarter to the right: (0, 0, 1) gives (1, 0, 0).
  const glm::vec3 right(forward.z, 0.0f, -forward.x);
  glm::vec3 move =
      forward * input.axis(VirtualInput::Vertical) + right * input.axis(VirtualInput::Horizontal);
  // Full diagonal input (1, 1) has length 1.41 and is cut to 1, while a half-pushed stick keeps
  // its 0.5.
  if (const float length = glm::length(move); length > 1.0f) move /= length;

  float speed = walkSpeed;
  if (crouching_)
    speed = crouchSpeed;
  else if (aiming_)
    speed = aimSpeed;
  else if (input.button(VirtualInput::Run))
    speed = runSpeed;

  // Aiming faces the view; otherwise the character faces where it walks.
  const float yaw = EulerAngles(object().rotation()).y;
  // With no aim and no movement the target stays the current yaw, so the turn is zero.
  float wanted = yaw;
  if (aiming_)
    wanted = YawOf(forward);
  else if (glm::dot(move, move) > 1e-4f)
    wanted = YawOf(move);
  // At 540 degrees per second and a step of 0.02 s, this turns at most 10.8 degrees, the shorter
  // way round.
  const float turn = std::clamp(DeltaAngle(yaw, wanted), -turnSpeed * dt, turnSpeed * dt);
  if (turn != 0.0f) object().setRotation(FromEuler({0.0f, yaw + turn, 0.0f}));

  const glm::vec3 planar = move * speed;
  Rigidbody* body = body_.get();
  if (body && body->bodyCollider()) {
    // Vertical speed is carried over so that falling continues; a jump replaces it rather than
    // adding to it.
    float vertical = body->velocity().y;
    if (jumpRequested_ && grounded()) vertical = jumpSpeed;
    body->setVelocity({planar.x, vertical, planar.z});
  } else {
    object().setPosition(object().position() + planar * dt);
  }
  // Cleared even when the jump was refused, so a press in mid-air does not fire on landing.
  jumpRequested_ = false;
}

void ThirdPersonController::TakeDamage(int amount) {
  if (isDead()) return;
  // 30 health less 50 ends at 0. A negative amount heals, up to `maxHealth`, but the test above
  // keeps the dead from being revived.
  health_ = std::clamp(health_ - amount, 0, maxHealth);
  if (!isDead()) return;
  // Dead: down for good.
  cancelInvoke("RestoreFromRagdoll");
  // Returns at once if the character is already down, which is why the pending get-up is cancelled
  // separately.
  ActivateRagdoll();
}

// Records just the colliders and children that were on, so those already off stay off when the
// body is shown again.
void ThirdPersonController::hideBody(bool hidden) {
  if (hidden) {
    for (Collider* c : object().getComponents<Collider>())
      if (c->enabled()) {
        c->setEnabled(false);
        hiddenColliders_.emplace_back(c);
      }
    for (SceneObject* child : object().children())
      if (child->activeSelf()) {
        child->setActive(false);
        hiddenChildren_.emplace_back(child);
      }
    return;
  }
  // Held as references because any of them may be destroyed while hidden.
  for (auto& ref : hiddenColliders_)
    if (Component* c = ref.get()) c->setEnabled(true);
  for (auto& ref : hiddenChildren_)
    if (SceneObject* child = ref.get()) child->setActive(true);
  hiddenColliders_.clear();
  hiddenChildren_.clear();
}

void ThirdPersonController::ActivateRagdoll() {
  // A second fall while down would spawn another copy and overwrite the saved pivot offset with
  // the zero set below.
  if (down_) return;
  down_ = true;
  jumpRequested_ = false;
  SceneObject* follow = &object();
  if (ragdoll) {
    const Rigidbody* moving = body_.get();
    // The velocity is read here, before the body is stopped further down, so the copy carries on
    // the motion.
    copy_ = Ragdoll::Spawn(engine(), ragdoll, object(), moving ? moving->velocity() : glm::vec3(0.0f));
    if (SceneObject* copy = copy_.get()) {
      SceneObject* part = ragdollFollow.empty() ? nullptr : copy->findChild(ragdollFollow);
      // A path that finds no child falls back to the copy itself.
      follow = part ? part : copy;
      if (Rigidbody* body = body_.get()) body->setVelocity(glm::vec3(0.0f));
      hideBody(true);
    }
  }
  if (!copy_.get()) {
    // No copy: our own body goes limp and tips over backwards.
    if (Rigidbody* body = body_.get()) {
      // Clears just the rotation bits; other constraints on the body remain.
      body->setConstraints(standingConstraints_ & ~static_cast<unsigned>(FreezeRotation));
      body->setVelocity(glm::vec3(0.0f));
      body->setAngularVelocity(object().right() * -3.0f);
    }
  }
  if (CharacterCamera* cam = camera()) {
    // Saved before it is zeroed, so that getting up can restore it.
    savedPivotOffset_ = cam->pivotOffset();
    cam->setPivotOffset(0.0f);
    cam->SetTarget(follow);
  }
  if (!isDead()) invoke("RestoreFromRagdoll", getUpDelay);
}

void ThirdPersonController::RestoreFromRagdoll() {
  // A call that arrives while the character is standing, such as a delayed one after an earlier
  // get-up, does nothing.
  if (!down_ || isDead()) return;
  down_ = false;
  if (SceneObject* copy = copy_.get()) {
    // Get up where the body came to rest.
    SceneObject* part = ragdollFollow.empty() ? nullptr : copy->findChild(ragdollFollow);
    const glm::vec3 at = (part ? part : copy)->position();
    // Takes x and z from the fallen body but keeps the character's own height, since the followed
    // part may lie above or below its origin.
    object().setPosition({at.x, object().position().y, at.z});
    engine().destroy(*copy);
    copy_.reset();
    // Shown only after the move, so the colliders come back at the new place.
    hideBody(false);
  }
  const float yaw = EulerAngles(object().rotation()).y;
  // Drops the tilt left by toppling and keeps the yaw. This precedes restoring the constraints,
  // which would otherwise freeze the body while tilted.
  object().setRotation(FromEuler({0.0f, yaw, 0.0f}));
  if (Rigidbody* body = body_.get()) {
    body->setAngularVelocity(glm::vec3(0.0f));
    body->setVelocity(glm::vec3(0.0f));
    body->setConstraints(standingConstraints_);
  }
  if (CharacterCamera* cam = camera()) {
    cam->setPivotOffset(savedPivotOffset_);
    cam->SetTarget(&object());
  }
}

}  // namespace cm
