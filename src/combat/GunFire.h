// One firearm carried by the player: aiming through the camera, shots decided by the aim ray, the rounds
// and magazines kept in the profile, reloads and the held trigger of the long guns.
#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"
#include "platform/media/audio.h"

namespace cm {

class Animator;
class SceneObject;
class ShotRay;
class TPCamera;

class GunFire : public Component {
 public:
  static void Describe(TypeBuilder<GunFire>& t);
  GunFire() { wantTicks(TickUpdate); }

  int gunSelect = 0;             // the weapon's number, 0 to 3
  int relaodNumber = 0;          // the magazine capacity in the scene; the rounds in the weapon at run time
  Ref<SceneObject> firingPoint;  // the muzzle: bullets appear here with its rotation
  TemplateRef bullet;            // the visible bullet, with a rigid body and DestroyBullet
  TemplateRef blood;             // shown on characters that are hit, for 3 s
  std::vector<AudioClip> gunSounds;        // [0]: the pistol's single shot
  std::vector<Ref<SceneObject>> ak47Mags;  // [0] on the weapon, [1] in the hand while reloading
  Ref<SceneObject> Bullets;                // label: rounds in the weapon
  Ref<SceneObject> MagsCount;              // label: spare magazines of the current weapon
  Ref<SceneObject> mainCameraPublic;  // carries TPCamera; the aim ray runs from it along its forward axis

  // The player is aiming; one flag for every weapon.
  static inline bool aiming = false;

  void start() override;
  void update() override;

  // Bound to the on-screen controls.
  void AimingNow();
  void StopAiming();
  void PistolFire();
  void StartAK();
  void StopAK();

  // Scheduled by the weapon itself.
  void Fire();
  void StartFiringAgain();
  void ReloadNow();
  void MoveBackReload();
  void StartRayCasting();

  [[nodiscard]] bool reloading() const { return reload; }
  [[nodiscard]] bool triggerHeld() const { return startShooting; }
  [[nodiscard]] bool armed() const { return startFire; }

 private:
  [[nodiscard]] TPCamera* camera() const;
  [[nodiscard]] ShotRay aimRay(const TPCamera& cam) const;
  [[nodiscard]] Animator* animator() const;
  void setAimLayers(bool pistolAimed, bool longGunAimed);
  void setFireSound(bool on);
  void showCounts(int weapon);
  void beginReload(int weapon);
  void actOnHit(SceneObject& hitObject, glm::vec3 point);
  void spawnBlood(glm::vec3 at, SceneObject& hitObject);

  bool startFire = true;
  bool startShooting = false;
  bool reload = false;
  bool reloadTime = true;
  int bullets = 0;
  float gunTiming = 0.0f;
  // Whose magazine the running reload spends: the weapon selection may change before it ends.
  int reloadingWeapon = -1;
  Ref<Animator> anim;
};

}  // namespace cm
