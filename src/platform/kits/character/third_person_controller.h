// The player on foot: walks, runs, crouches and aims through the physics world, feeds the following
// camera, keeps its own health and falls down as a ragdoll.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"
#include "platform/core/ref.h"

namespace cm {

class CharacterCamera;
class Rigidbody;

// Expects a capsule collider and a rigid body on its object (rotation frozen on start); without a body it
// moves its object directly. Moves are relative to the camera's view: forward input walks away from it.
class ThirdPersonController : public Component {
 public:
  static void Describe(TypeBuilder<ThirdPersonController>& t);
  ThirdPersonController();

  // Designer settings.
  float walkSpeed = 2.5f;     // units per second
  float runSpeed = 5.5f;      // while Run is held, standing and not aiming
  float crouchSpeed = 1.2f;   // crouching, aiming or not
  float aimSpeed = 1.8f;      // standing and aiming
  float turnSpeed = 540.0f;   // degrees per second toward the way it walks, or the view while aiming
  float jumpSpeed = 4.5f;     // upward units per second, only from the ground
  int maxHealth = 100;        // health on start
  TemplateRef ragdoll;        // the body copy that lies where it fell; none: its own body topples over
  std::string ragdollFollow;  // child path in the copy the camera follows (the hips); empty: the copy
  float getUpDelay = 3.0f;    // seconds down before it gets up again, while alive
  bool topDown = false;       // the top-down variant always frames "Default"

  // Messages and operations.
  void TakeDamage(int amount);
  void ActivateRagdoll();
  void RestoreFromRagdoll();
  // Stances that gameplay (the firearm) may hold on top of the buttons.
  void SetAiming(bool aiming);
  void SetCrouching(bool crouching);

  [[nodiscard]] int health() const { return health_; }
  [[nodiscard]] bool isDown() const { return down_; }
  [[nodiscard]] bool isDead() const { return health_ <= 0; }
  [[nodiscard]] bool crouching() const { return crouching_; }
  [[nodiscard]] bool aiming() const { return aiming_; }
  [[nodiscard]] const std::string& stateName() const { return stateName_; }
  [[nodiscard]] SceneObject* ragdollCopy() const { return copy_.get(); }

  void start() override;
  void update() override;
  void fixedUpdate() override;

 private:
  [[nodiscard]] CharacterCamera* camera();
  [[nodiscard]] SceneObject* cameraObject();
  [[nodiscard]] bool grounded() const;
  void updateStance();
  void hideBody(bool hidden);

  Ref<Component> camera_;
  Ref<Rigidbody> body_;
  int health_ = 100;
  bool crouching_ = false;
  bool crouchRequested_ = false;
  bool aimRequested_ = false;
  bool aiming_ = false;
  bool jumpRequested_ = false;
  bool down_ = false;
  std::string stateName_ = "Default";
  float savedPivotOffset_ = 0.0f;
  unsigned standingConstraints_ = 0;
  Ref<SceneObject> copy_;
  std::vector<Ref<Component>> hiddenColliders_;
  std::vector<Ref<SceneObject>> hiddenChildren_;
};

}  // namespace cm
