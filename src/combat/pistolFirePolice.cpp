// A shot only counts when the ray's first hit is the player; anything in the line of fire takes it. A
// re-arm that falls due in the same frame as a tick counts first, so an armed shooter fires every second.
#include "combat/pistolFirePolice.h"

#include <array>
#include <cmath>
#include <string_view>

#include <glm/geometric.hpp>

#include "combat/PlayerHealthbar.h"
#include "flow/GameManager.h"
#include "platform/core/engine.h"
#include "platform/core/rotation_math.h"
#include "platform/kits/shots/shot_ray.h"
#include "platform/media/animator.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_system.h"

namespace cm {
namespace {

// Missions whose shooters hold fire while stopFire is set (their enemies clear it up close).
constexpr std::array<std::string_view, 1> holdFireScenes{"Level9"};

bool HoldsFire(std::string_view scene) {
  for (std::string_view s : holdFireScenes)
    if (s == scene) return true;
  return false;
}

// Slack when comparing a re-arm with the tick of the same frame.
constexpr double sameMoment = 1e-3;
// A bullet is gone once it has flown the length of the shot.
constexpr float bulletLife = defaultRayLength / pistolFirePolice::bulletSpeed;

}  // namespace

void pistolFirePolice::Describe(TypeBuilder<pistolFirePolice>& t) {
  t.field("bulletPoint", &pistolFirePolice::bulletPoint)
      .field("bullet", &pistolFirePolice::bullet)
      .field("pistolFire", &pistolFirePolice::pistolFire)
      .field("blood", &pistolFirePolice::blood)
      .field("stopFire", &pistolFirePolice::stopFire)
      .field("aimHeight", &pistolFirePolice::aimHeight)
      .operation("EnemyFire", &pistolFirePolice::EnemyFire)
      .operation("Firing", &pistolFirePolice::Firing)
      .operation("AgainFire", &pistolFirePolice::AgainFire);
}

void pistolFirePolice::start() {
  firingBool = true;
  stopFire = true;
  startFiring = false;
  anim = object().getComponentInParent<Animator>();
  player = engine().findWithTag("Player");
  playerHealth = engine().findWithTag("HealthBar");
}

void pistolFirePolice::update() {
  SceneObject* target = player.get();
  if (GameManager::GameOver || GameManager::GamePaused || !target) {
    stopFiring();
    return;
  }
  if (stopFire && HoldsFire(SceneSystem::Of(engine()).activeName())) {
    stopFiring();
    return;
  }
  if (startFiring) {
    EnemyFire();
    return;
  }
  face(*target, aimHeight);
}

void pistolFirePolice::stopFiring() { cancelInvoke(firingTick); }

void pistolFirePolice::EnemyFire() {
  SceneObject* target = player.get();
  if (!target) return;
  if (!isInvoking(firingTick)) invokeRepeating(firingTick, firingInterval, firingInterval);
  face(*target, aimHeight);
  if (Animator* a = anim.get()) a->setBool("Fire", true);
}

void pistolFirePolice::face(SceneObject& target, float muzzleHeight) {
  SceneObject& root = object().root();
  glm::vec3 flat = target.position() - root.position();
  flat.y = 0.0f;
  if (glm::dot(flat, flat) > 1e-8f) root.setRotation(LookRotation(flat));
  if (SceneObject* muzzle = bulletPoint.get()) {
    const glm::vec3 aim = target.position() + glm::vec3(0.0f, muzzleHeight, 0.0f) - muzzle->position();
    if (glm::dot(aim, aim) > 1e-8f) muzzle->setRotation(LookRotation(aim));
  }
}

void pistolFirePolice::Firing() {
  SceneObject* target = player.get();
  if (!target) return;
  face(*target, aimHeight);
  if (!firingBool && isInvoking(rearm) && rearmDue_ <= engine().time().time + sameMoment) {
    cancelInvoke(rearm);
    AgainFire();
  }
  if (!firingBool) return;

  distance = glm::distance(target->position(), object().root().position());
  startFiring = distance <= alarmRange;
  if (AudioSource* source = object().getComponent<AudioSource>()) source->playOneShot(pistolFire);

  SceneObject* muzzle = bulletPoint.get();
  if (!muzzle) return;
  const ShotHit hit = ShotRay::Forward(*muzzle).cast(engine(), muzzle->position());
  if (!hit.hit) return;

  // Pooled, as are the splashes: a fight fires every second, and building copies would allocate.
  SceneSystem& scenes = SceneSystem::Of(engine());
  if (SceneObject* shot = scenes.instantiatePooled(bullet, muzzle->position(), muzzle->rotation())) {
    if (Rigidbody* body = shot->getComponent<Rigidbody>()) body->setVelocity(hit.direction * bulletSpeed);
    engine().destroy(*shot, bulletLife);
  }
  if (hit.collider && hit.collider->object().compareTag("Player")) {
    if (SceneObject* bar = playerHealth.get())
      if (PlayerHealthbar* health = bar->getComponent<PlayerHealthbar>()) health->DecreasingHealth();
    if (SceneObject* splash = scenes.instantiatePooled(blood, hit.point, hit.collider->object().rotation()))
      engine().destroy(*splash, bloodLife);
  }
  firingBool = false;
  cancelInvoke(rearm);
  rearmDue_ = engine().time().time + static_cast<double>(rearmTime);
  invoke(rearm, rearmTime);
}

void pistolFirePolice::AgainFire() { firingBool = true; }

}  // namespace cm
