// Every gang enemy lowers the attack flag as it comes into being, so a replacement spawned after a kill
// leaves the whole gang idle until one of them is shot again. It does so on waking, not at its first
// frame: an ambush raises the flag right after spawning its enemies, and that must stand.
#include "combat/EnemyAI.h"

#include <array>
#include <string_view>

#include <glm/geometric.hpp>

#include "combat/pistolFirePolice.h"
#include "flow/GameManager.h"
#include "missions/InstantiateEnemies.h"
#include "missions/Level14Manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/kits/character/ragdoll.h"
#include "platform/kits/mover/character_mover.h"
#include "platform/media/animator.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_system.h"

namespace cm {
namespace {

// Missions where running an enemy over kills it and loses the mission.
constexpr std::array<std::string_view, 1> runOverScenes{"Level12"};

bool RunOverCounts(std::string_view scene) {
  for (std::string_view s : runOverScenes)
    if (s == scene) return true;
  return false;
}

}  // namespace

void EnemyAI::Describe(TypeBuilder<EnemyAI>& t) {
  t.field("healthBar", &EnemyAI::healthBar)
      .field("damage", &EnemyAI::damage)
      .field("ragdoll", &EnemyAI::ragdoll)
      .operation("DecreasingHealth", &EnemyAI::DecreasingHealth);
}

void EnemyAI::awake() { attackNow = false; }

void EnemyAI::start() {
  player = engine().findWithTag("Player");
  anim = object().getComponent<Animator>();
  pistol_ = object().getComponentInChildren<pistolFirePolice>();
  agent_ = object().getComponent<NavMeshAgent>();
  mover_ = object().getComponent<CharacterMover>();
  // After every awake, where the zone mission lowers it for the new scene.
  Level14Manager::startCounting = true;
}

void EnemyAI::update() {
  SceneObject* target = player.get();
  if (target) dist = glm::distance(object().position(), target->position());
  Log::Write(attackNow ? "True" : "False");
  if (!target || !attackNow) {
    holdStill();
    return;
  }
  pistolFirePolice* pistol = pistol_.get();
  if (dist < shootingRange) {
    setAnim(true, false);
    if (pistol) pistol->stopFire = false;
    pistolFirePolice::startFiring = true;
    holdStill();
  } else {
    setAnim(false, true);
    if (pistol) pistol->stopFire = true;
    chase(target->position());
  }
}

void EnemyAI::setAnim(bool fire, bool run) {
  if (Animator* a = anim.get()) {
    a->setBool("Fire", fire);
    a->setBool("Run", run);
  }
}

void EnemyAI::chase(glm::vec3 target) {
  glm::vec3 way = target - object().position();
  NavMeshAgent* agent = agent_.get();
  if (agent && agent->isActiveAndEnabled() && agent->isOnNavMesh()) {
    agent->SetDestination(target);
    way = agent->desiredVelocity();
  }
  way.y = 0.0f;
  const float length = glm::length(way);
  if (CharacterMover* mover = mover_.get(); mover && length > 1e-4f) mover->Move(way / length, false, false);
}

void EnemyAI::holdStill() {
  if (NavMeshAgent* agent = agent_.get(); agent && agent->isActiveAndEnabled() && agent->hasPath())
    agent->ResetPath();
  if (CharacterMover* mover = mover_.get()) mover->Move(glm::vec3(0.0f), false, false);
  if (Animator* a = anim.get(); a && !attackNow) a->setBool("Run", false);
}

void EnemyAI::DecreasingHealth() {
  if (dead_) return;
  healthBar -= damage;
  attackNow = true;
  if (healthBar <= 0.0f) die();
}

void EnemyAI::onCollisionEnter(const Collision& collision) {
  if (dead_ || !RunOverCounts(SceneSystem::Of(engine()).activeName())) return;
  const SceneObject* hitter = collision.rigidbody ? &collision.rigidbody->object() : collision.object;
  if (!hitter || !hitter->compareTag("Vehicle")) return;
  attackNow = true;
  die();
  GameManager::GameOver = true;
}

void EnemyAI::die() {
  dead_ = true;
  glm::vec3 velocity(0.0f);
  if (const CharacterMover* mover = mover_.get()) velocity = mover->velocity();
  Ragdoll::Spawn(engine(), ragdoll, object(), velocity);
  if (SceneObject* wave = engine().findWithTag("Instantiate"))
    if (InstantiateEnemies* enemies = wave->getComponent<InstantiateEnemies>()) enemies->InstantiateEnemy();
  engine().destroy(object());
}

}  // namespace cm
