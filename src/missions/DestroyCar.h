// A bomb car: shot, it blows up and counts toward the mission; rammed, it takes the player with it.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"

namespace cm {

class DestroyCar : public Component {
 public:
  static void Describe(TypeBuilder<DestroyCar>& t);

  TemplateRef Explosion;
  TemplateRef fire;
  Ref<SceneObject> healthBar;       // carries the player's PlayerHealthbar
  Ref<SceneObject> arrow;           // this car's route arrow
  Ref<SceneObject> pointOnMap;      // this car's map marker
  int damage = 0;                   // taken per hit; health starts at 0, so one hit finishes the car
  Ref<SceneObject> level15Manager;  // carries the Level15Manager

  static constexpr float blastRadius = 10.0f;  // units: a player this close dies with the car
  static constexpr float blastDamage = 100.0f;

  void start() override;
  void onCollisionEnter(const Collision& collision) override;

  // A shot hit the car.
  void DecreaseCarHealth();
  // A vehicle drove into the car.
  void Rammed(SceneObject& vehicle);

  [[nodiscard]] bool blownUp() const { return !oneTime; }

 private:
  void spawn(const TemplateRef& effect, const SceneObject& at);

  int health = 0;
  bool oneTime = false;
  Ref<SceneObject> player;
};

}  // namespace cm
