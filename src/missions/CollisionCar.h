// A car to be rammed: each hit by the player's vehicle wears its health down; the last one wrecks it.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"

namespace cm {

class CollisionCar : public Component {
 public:
  static void Describe(TypeBuilder<CollisionCar>& t);

  Ref<SceneObject> vehicleHealth;     // panel of the car's health bar
  Ref<SceneObject> vehicleHealthBar;  // its fill image shows health / 100
  float health = 100.0f;
  Ref<SceneObject> smokeEffect;  // shown once the car is wrecked
  TemplateRef animatedCamera;    // the crash shot, placed beside the player
  Ref<SceneObject> mainCamera;   // the player's camera, off during the crash shot
  Ref<SceneObject> canvas1;      // HUD canvases hidden during the crash shot
  Ref<SceneObject> canvas2;

  static constexpr float clearDelay = 6.0f;       // seconds from the wreck to LevelCleared
  static constexpr float followLossDelay = 5.0f;  // the follow mission: wrecking the car loses it

  void start() override;
  void onCollisionEnter(const Collision& collision) override;

  // A vehicle drove into the car.
  void Rammed(SceneObject& vehicle);
  void LevelCompleteCall();
  void GameOverCall();

  [[nodiscard]] float damage() const { return damage_; }
  [[nodiscard]] bool wrecked() const { return started() && !oneTime; }

 private:
  float damage_ = 10.0f;
  bool oneTime = false;
  Ref<SceneObject> player;
};

}  // namespace cm
