// The pistol of a hostile shooter: it faces the player and fires once a second while the hostile-fire
// alarm is raised. The alarm is process-wide and works without any shooter in the scene.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"
#include "platform/media/audio.h"

namespace cm {

class Animator;

class pistolFirePolice : public Component {
 public:
  static void Describe(TypeBuilder<pistolFirePolice>& t);
  pistolFirePolice() { wantTicks(TickUpdate); }

  // Raised: hostile shooters open fire. Survives scene loads; only its writers lower it.
  static inline bool startFiring = false;

  Ref<SceneObject> bulletPoint;  // the muzzle: aiming turns it, its forward axis is the line of fire
  TemplateRef bullet;            // the visible bullet, flying off along the shot
  AudioClip pistolFire;          // each shot, on this object's audio source
  TemplateRef blood;             // shown where a shot hits the player; may be empty
  bool stopFire = false;         // hold fire; set at start and honoured only in the hold-fire scenes
  // Units above the player's feet the muzzle aims at. The front end's player stands 1.8 tall, so a
  // higher point sends every shot over its head.
  float aimHeight = 1.2f;

  static constexpr float firingInterval = 1.0f;  // seconds between ticks, and before the first
  static constexpr float rearmTime = 1.0f;       // seconds disarmed after a shot found something
  static constexpr float alarmRange = 40.0f;     // a tick with the player this close raises the alarm
  static constexpr float bulletSpeed = 200.0f;   // units per second
  static constexpr float bloodLife = 1.5f;       // seconds

  void start() override;
  void update() override;

  // Opens fire: called every frame while the alarm is raised.
  void EnemyFire();
  // One firing tick, run by the firing schedule.
  void Firing();
  // Re-arms after a shot.
  void AgainFire();

  [[nodiscard]] bool armed() const { return firingBool; }
  [[nodiscard]] bool firingScheduled() const { return isInvoking(firingTick); }
  [[nodiscard]] float lastDistance() const { return distance; }

 private:
  static constexpr const char* firingTick = "Firing";
  static constexpr const char* rearm = "AgainFire";

  void stopFiring();
  // The shooter's root turns about the vertical only, so it stays upright; the muzzle aims freely.
  void face(SceneObject& target, float muzzleHeight);

  bool firingBool = false;
  Ref<Animator> anim;
  Ref<SceneObject> player;
  Ref<SceneObject> playerHealth;
  float distance = 0.0f;
  double rearmDue_ = 0.0;  // game time AgainFire falls due
};

}  // namespace cm
