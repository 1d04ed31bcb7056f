// What a shot reaches is the aim ray's business alone: the bullet is only seen. The receivers of a hit
// are named by type and operation, so a missing receiver costs one log line and nothing else.
#include "combat/GunFire.h"

#include <array>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "combat/Weapons.h"
#include "flow/GameManager.h"
#include "flow/ProfileStore.h"
#include "flow/SoundEffects.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/kits/character/third_person_controller.h"
#include "platform/kits/shots/shot_ray.h"
#include "platform/media/animator.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_system.h"
#include "platform/ui/ui.h"
#include "presentation/TPCamera.h"

namespace cm {

namespace {

// The gang-enemy missions, where "Human2" and "Target" are gang enemies except for the boss.
constexpr std::array<std::string_view, 3> enemyScenes{"Level9", "Level12", "Level14"};
// Compared with the name of the hit object itself, not of a parent, and only in the scenes listed
// above.
constexpr std::string_view bossName = "BossLevel12";

// Which scenes and objects a rule covers: any, the enemy missions' boss, their other enemies, the rest.
enum class Where { Any, EnemyBoss, Enemy, Other };
// Object puts the blood at the hit object's own position, Point where the ray struck.
enum class BloodAt { None, Object, Point };

// One row of the hit table. An empty second tag means the rule has just one. The receiver and its
// operation are looked up by these strings at run time, so renaming either one elsewhere compiles
// but leaves the shot without effect.
struct HitRule {
  std::array<std::string_view, 2> tags;
  Where where;
  const char* component;
  const char* operation;
  BloodAt blood;
  bool orAncestor;  // the receiver may sit on the hit object's nearest ancestor that has one
};

// Tried in order; the first rule that fits the hit collider's tag, the scene and the object decides.
// clang-format off
constexpr std::array<HitRule, 6> hitTable{{
  {{"Human", ""},        Where::Any,       "AICharacterControl", "DamageHealth",      BloodAt::Object, false},
  {{"Human2", "Target"}, Where::EnemyBoss, "MovingOnTerrain",    "DecreaseHealth",    BloodAt::Object, false},
  {{"Human2", "Target"}, Where::Enemy,     "EnemyAI",            "DecreasingHealth",  BloodAt::Point,  false},
  {{"Human2", "Target"}, Where::Other,     "MovingOnTerrain",    "DecreaseHealth",    BloodAt::Object, false},
  {{"Barrel", ""},       Where::Any,       "DestroyingBuilding", "DestroyBarrels",    BloodAt::None,   false},
  {{"OpponentCar", ""},  Where::Any,       "DestroyCar",         "DecreaseCarHealth", BloodAt::None,   true},
}};
// clang-format on

// What the aim lock follows.
constexpr std::array<std::string_view, 4> lockTags{"Human", "Human2", "Target", "OpponentCar"};

constexpr float aimSensitivity = 1.3f;
// StopAiming writes this value outright; a sensitivity set by other means before aiming is not
// restored.
constexpr float lookSensitivity = 7.0f;
constexpr float scanInterval = 0.01f;  // seconds
constexpr float reloadSeconds = 4.0f;
constexpr float bloodSeconds = 3.0f;
constexpr float bulletSpeed = 200.0f;  // units per second
// These two animator layer numbers are repeated in GunSelect.cpp and have to change together with
// them.
constexpr int pistolAimLayer = 3;
constexpr int longGunLayer = 4;

// Tag first, then scene and name. A "Target" in "Level12" that is not called "BossLevel12" fails
// the EnemyBoss row and fits the Enemy row; the same tag in a scene outside enemyScenes fits
// neither and falls to Other.
bool Fits(const HitRule& rule, const SceneObject& hit, std::string_view scene) {
  if (!hit.compareTag(rule.tags[0]) && (rule.tags[1].empty() || !hit.compareTag(rule.tags[1]))) return false;
  bool enemyScene = false;
  for (std::string_view s : enemyScenes) enemyScene = enemyScene || s == scene;
  switch (rule.where) {
    case Where::Any:
      return true;
    case Where::EnemyBoss:
      return enemyScene && hit.name() == bossName;
    case Where::Enemy:
      return enemyScene && hit.name() != bossName;
    case Where::Other:
      return !enemyScene;
  }
  return false;
}

bool Tagged(const SceneObject& o, const auto& tags) {
  for (std::string_view tag : tags)
    if (o.compareTag(tag)) return true;
  return false;
}

// A label that is unset or has no Text is skipped, so a weapon works without its counters.
void SetLabel(const Ref<SceneObject>& label, int value) {
  if (SceneObject* o = label.get())
    if (Text* text = o->getComponent<Text>()) text->text = std::to_string(value);
}

void SetShown(const Ref<SceneObject>& object, bool shown) {
  if (SceneObject* o = object.get()) o->setActive(shown);
}

}  // namespace

// StartFiringAgain, MoveBackReload and StartRayCasting are also passed as strings to invoke,
// invokeRepeating and cancelInvoke below, so a rename has to reach both places.
void GunFire::Describe(TypeBuilder<GunFire>& t) {
  t.field("gunSelect", &GunFire::gunSelect)
      .field("relaodNumber", &GunFire::relaodNumber)
      .field("firingPoint", &GunFire::firingPoint)
      .field("bullet", &GunFire::bullet)
      .field("blood", &GunFire::blood)
      .field("gunSounds", &GunFire::gunSounds)
      .field("ak47Mags", &GunFire::ak47Mags)
      .field("Bullets", &GunFire::Bullets)
      .field("MagsCount", &GunFire::MagsCount)
      .field("mainCameraPublic", &GunFire::mainCameraPublic)
      .operation("AimingNow", &GunFire::AimingNow)
      .operation("StopAiming", &GunFire::StopAiming)
      .operation("PistolFire", &GunFire::PistolFire)
      .operation("StartAK", &GunFire::StartAK)
      .operation("StopAK", &GunFire::StopAK)
      .operation("Fire", &GunFire::Fire)
      .operation("StartFiringAgain", &GunFire::StartFiringAgain)
      .operation("ReloadNow", &GunFire::ReloadNow)
      .operation("MoveBackReload", &GunFire::MoveBackReload)
      .operation("StartRayCasting", &GunFire::StartRayCasting);
}

void GunFire::start() {
  reload = false;
  startShooting = false;
  aiming = false;
  startFire = true;
  // The capacity must be saved before relaodNumber is overwritten with the stored rounds; each
  // later reload refills from this copy.
  bullets = relaodNumber;

  // "GunSelect" names the weapon whose object starts; GunSelect writes 0 on waking, before any start.
  const int selected = ProfileStore::ReadInt(selectedWeaponKey);
  if (auto weapon = WeaponNumbered(selected)) {
    const int mags = ProfileStore::ReadInt(weapon->magsKey);
    // Starting loads a fresh magazine if there is a spare: with 3 in the profile, 2 remain and the
    // rounds become the weapon's loadedRounds. With none, the rounds stored earlier are used as
    // they are.
    if (mags >= 1) {
      ProfileStore::WriteInt(weapon->magsKey, mags - 1);
      ProfileStore::WriteInt(weapon->roundsKey, weapon->loadedRounds);
    }
    relaodNumber = ProfileStore::ReadInt(weapon->roundsKey);
    showCounts(selected);
  }

  ProfileStore::WriteInt(startedWeaponKey, gunSelect);
  reloadTime = true;
  anim = object().getComponentInParent<Animator>();
  if (Animator* a = animator()) a->setBool("Shoot", false);
  const int started = ProfileStore::ReadInt(startedWeaponKey);
  // Weapons 0 and 1 take their interval from the table. The others keep gunTiming at 0, so their
  // next shot is armed without a delay and the held trigger in update sets their pace.
  if (started == 0 || started == 1) gunTiming = weapons[static_cast<std::size_t>(started)].timeBetweenShots;
}

// Drives the held trigger of the long guns. While rounds last it asks for a shot each frame and
// Fire's own checks set the rate; when they run out it starts a reload or reports an empty gun.
void GunFire::update() {
  // A paused game holds the trigger's fire: a weapon that re-arms at once would otherwise keep shooting.
  if (!startShooting || GameManager::GamePaused) return;
  if (relaodNumber > 0) {
    Fire();
    return;
  }
  // False from beginReload until MoveBackReload, so holding the trigger through the four seconds
  // does not start a second reload.
  if (!reloadTime) return;
  const int selected = ProfileStore::ReadInt(selectedWeaponKey);
  auto weapon = WeaponNumbered(selected);
  // The pistol's reload is started by PistolFire, not by a held trigger.
  if (!weapon || selected == pistol) return;
  if (ProfileStore::ReadInt(weapon->magsKey) <= 0) {
    setFireSound(false);
    if (SceneObject* cam = engine().findWithTag("MainCamera"))
      if (SoundEffects* sounds = cam->getComponent<SoundEffects>()) sounds->EmptyGun();
    return;
  }
  // The fire sound stops before the reload, but startShooting stays up, so a trigger still held
  // goes on firing once the magazine is in.
  setFireSound(false);
  beginReload(selected);
}

void GunFire::AimingNow() {
  if (TPCamera* cam = camera()) {
    cam->xMouseSensitivity = aimSensitivity;
    cam->yMouseSensitivity = aimSensitivity;
  }
  aiming = true;
  // Any scan already running is cancelled first; otherwise calling this twice would leave two
  // repeating scans.
  cancelInvoke("StartRayCasting");
  invokeRepeating("StartRayCasting", scanInterval, scanInterval);
  const bool pistolSelected = ProfileStore::ReadInt(selectedWeaponKey) == pistol;
  // One layer is raised and the other dropped, by the weapon selected now; GunSelect does the same
  // switch when the weapon changes during aiming.
  setAimLayers(pistolSelected, !pistolSelected);
  if (auto* controller = object().getComponentInParent<ThirdPersonController>()) controller->SetAiming(true);
}

// Undoes AimingNow. The repeating scan is not cancelled here: it sees aiming down at its next run
// and cancels itself.
void GunFire::StopAiming() {
  if (TPCamera* cam = camera()) {
    cam->xMouseSensitivity = lookSensitivity;
    cam->yMouseSensitivity = lookSensitivity;
    // Cleared here because the scan will no longer do it, and the camera would otherwise stay
    // locked on the last target.
    cam->lockTarget = nullptr;
    cam->lockCamera = false;
  }
  setAimLayers(false, false);
  aiming = false;
  if (auto* controller = object().getComponentInParent<ThirdPersonController>()) controller->SetAiming(false);
}

void GunFire::StartRayCasting() {
  if (!aiming) {
    cancelInvoke("StartRayCasting");
    return;
  }
  TPCamera* cam = camera();
  if (!cam || !cam->object().activeInHierarchy()) return;
  const ShotHit hit = aimRay(*cam).cast(engine());
  // A ray that meets nothing leaves the lock as it was; it is released when the ray lands on
  // something without a lock tag.
  if (!hit.hit || !hit.object) return;
  if (Tagged(*hit.object, lockTags)) {
    cam->lockTarget = hit.object;
    cam->lockCamera = true;
  } else {
    cam->lockTarget = nullptr;
    cam->lockCamera = false;
  }
}

// Fires one round if the weapon is ready. It does not test the count itself: update and PistolFire
// call it only with relaodNumber above zero, and any new caller must do the same.
void GunFire::Fire() {
  // Refused while reloading, when not aiming, before the last shot's interval has passed, or in a
  // paused game. A refused call spends nothing.
  if (reload || !aiming || !startFire || GameManager::GamePaused) return;
  if (Animator* a = animator()) a->setBool("Shoot", true);

  TPCamera* cam = camera();
  SceneObject* muzzle = firingPoint.get();
  const glm::vec3 from = muzzle ? muzzle->position() : object().position();
  ShotHit hit;
  // Without a camera nothing can be hit, yet the round is still spent and the bullet still
  // appears.
  if (cam) {
    hit = aimRay(*cam).cast(engine(), from);
    if (hit.hit && hit.object) actOnHit(*hit.object, hit.point);
  }

  // Disarmed until StartFiringAgain, which the invoke at the end schedules. The two belong
  // together: a return added between them would leave the weapon unable to fire.
  startFire = false;
  --relaodNumber;
  const int selected = ProfileStore::ReadInt(selectedWeaponKey);
  if (WeaponNumbered(selected)) showCounts(selected);

  const glm::quat rotation = muzzle ? muzzle->rotation() : object().rotation();
  // Pooled: the player fires often, and a fresh copy would be built from the template every time.
  if (SceneObject* shot = SceneSystem::Of(engine()).instantiatePooled(bullet, from, rotation))
    if (Rigidbody* body = shot->getComponent<Rigidbody>())
      // The ray decides the way: it stays defined with the muzzle at the hit point or nothing hit.
      body->setVelocity(hit.direction * bulletSpeed);
  // Only the pistol plays a clip per shot; the long guns sound through the audio source that
  // StartAK enables.
  if (selected == pistol && !gunSounds.empty())
    if (AudioSource* source = object().getComponent<AudioSource>()) source->playOneShot(gunSounds[0]);
  invoke("StartFiringAgain", gunTiming);
}

// Ends the shot's animation flag and arms the weapon again, gunTiming seconds after the shot.
void GunFire::StartFiringAgain() {
  if (Animator* a = animator()) a->setBool("Shoot", false);
  startFire = true;
}

// One tap, at most one shot. A tap on an empty pistol starts a reload if a magazine is left and
// fires nothing itself, so another tap is needed afterwards.
void GunFire::PistolFire() {
  if (relaodNumber > 0) {
    Fire();
    return;
  }
  if (!reloadTime) return;
  const int mags = ProfileStore::ReadInt(weapons[pistol].magsKey);
  Log::Write("Playerprefs" + std::to_string(mags));
  Log::Write("reloadNumber" + std::to_string(relaodNumber));
  if (mags > 0) beginReload(pistol);
}

void GunFire::StartAK() {
  // A press made during a reload or without aiming is dropped, not remembered: the trigger must be
  // pressed again.
  if (reload || !aiming) return;
  // With no rounds the trigger still counts as held, silently, so that update can start the
  // reload.
  if (relaodNumber >= 1) setFireSound(true);
  startShooting = true;
}

// Releasing the trigger does not stop a reload already under way.
void GunFire::StopAK() {
  setFireSound(false);
  startShooting = false;
}

// Two flags go with a reload: reload blocks Fire and StartAK, reloadTime blocks another reload.
// MoveBackReload puts both back.
void GunFire::beginReload(int weapon) {
  reload = true;
  reloadingWeapon = weapon;
  ReloadNow();
  reloadTime = false;
}

void GunFire::ReloadNow() {
  // The reload plays on the long-gun layer for every weapon, the pistol included.
  setAimLayers(false, true);
  Log::Write("ReloadingTime");
  if (Animator* a = animator()) a->setBool("Reload", true);
  if (!ak47Mags.empty()) SetShown(ak47Mags[0], false);
  if (ak47Mags.size() > 1) SetShown(ak47Mags[1], true);
  invoke("MoveBackReload", reloadSeconds);
}

void GunFire::MoveBackReload() {
  reload = false;
  // Refills to the capacity saved in start, whatever was left in the weapon.
  relaodNumber = bullets;
  if (Animator* a = animator()) a->setBool("Reload", false);
  reloadTime = true;
  if (!ak47Mags.empty()) SetShown(ak47Mags[0], true);
  if (ak47Mags.size() > 1) SetShown(ak47Mags[1], false);
  // ReloadNow left the long-gun layer up, so only the pistol needs switching back.
  if (ProfileStore::ReadInt(selectedWeaponKey) == pistol) setAimLayers(true, false);
  // The magazine comes out of the weapon that started the reload, whatever is selected by now.
  const int weapon = reloadingWeapon >= 0 ? reloadingWeapon : ProfileStore::ReadInt(selectedWeaponKey);
  // Cleared so that a ReloadNow called without beginReload charges the weapon selected when it
  // ends, not the one from an earlier reload.
  reloadingWeapon = -1;
  if (auto info = WeaponNumbered(weapon)) {
    const int mags = ProfileStore::ReadInt(info->magsKey);
    // The magazine is paid for at the end of the reload, 2 becoming 1, and the stored number never
    // drops below zero here.
    if (mags > 0) ProfileStore::WriteInt(info->magsKey, mags - 1);
    showCounts(weapon);
  }
}

// Hands the shot to the first rule that fits and stops there, even if its receiver is missing;
// later rules are not tried as a fallback. A hit that fits no rule has no effect.
void GunFire::actOnHit(SceneObject& hitObject, glm::vec3 point) {
  const std::string& scene = SceneSystem::Of(engine()).activeName();
  for (const HitRule& rule : hitTable) {
    if (!Fits(rule, hitObject, scene)) continue;
    Component* receiver = nullptr;
    // Without orAncestor only the hit object is searched. With it the search climbs parent by
    // parent, so a car's collider may sit on a child part, though that part must carry the
    // "OpponentCar" tag itself.
    for (SceneObject* o = &hitObject; o && !receiver; o = rule.orAncestor ? o->parent() : nullptr)
      receiver = FindComponentByTypeName(*o, rule.component);
    if (receiver)
      receiver->callOperation(rule.operation);
    else
      Log::Write(fmt::format("GunFire: no {} on {} to take the shot", rule.component, hitObject.path()));
    // Blood follows the rule, not the receiver: it appears even when nothing took the damage.
    if (rule.blood == BloodAt::Object) spawnBlood(hitObject.position(), hitObject);
    if (rule.blood == BloodAt::Point) spawnBlood(point, hitObject);
    return;
  }
}

void GunFire::spawnBlood(glm::vec3 at, SceneObject& hitObject) {
  if (SceneObject* effect = SceneSystem::Of(engine()).instantiatePooled(blood, at, hitObject.rotation()))
    engine().destroy(*effect, bloodSeconds);
}

// Both the lock scan and Fire aim through this, so what the camera locks on and what a shot hits
// are judged along the same line with the same shooter left out.
ShotRay GunFire::aimRay(const TPCamera& cam) const {
  ShotRay ray = ShotRay::Forward(cam.object());
  // The camera looks over the shoulder of the player carrying the weapon, through its own capsule.
  ray.shooter = &object().root();
  return ray;
}

// Null when the camera is unset or has no TPCamera; callers check before use.
TPCamera* GunFire::camera() const {
  SceneObject* cam = mainCameraPublic.get();
  return cam ? cam->getComponent<TPCamera>() : nullptr;
}

Animator* GunFire::animator() const { return anim.get(); }

// Weights are all or nothing, and passing false twice drops both aiming poses.
void GunFire::setAimLayers(bool pistolAimed, bool longGunAimed) {
  if (Animator* a = animator()) {
    a->setLayerWeight(pistolAimLayer, pistolAimed ? 1.0f : 0.0f);
    a->setLayerWeight(longGunLayer, longGunAimed ? 1.0f : 0.0f);
  }
}

void GunFire::setFireSound(bool on) {
  if (AudioSource* source = object().getComponent<AudioSource>()) source->setEnabled(on);
}

// Rounds come from memory but magazines from the profile, so a changed magazine count must be
// written before this is called.
void GunFire::showCounts(int weapon) {
  SetLabel(Bullets, relaodNumber);
  if (auto info = WeaponNumbered(weapon)) SetLabel(MagsCount, ProfileStore::ReadInt(info->magsKey));
}

}  // namespace cm
