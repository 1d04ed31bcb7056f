// A gang enemy: it takes the player's shots, chases the player while the enemy attack flag is up and
// tells its pistol when to fire. The flag is process-wide and works without any enemy in the scene.
#pragma once

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"

namespace cm {

class Animator;
class CharacterMover;
class NavMeshAgent;
class pistolFirePolice;

class EnemyAI : public Component {
 public:
  static void Describe(TypeBuilder<EnemyAI>& t);
  EnemyAI() { wantTicks(TickUpdate); }

  // Raised: gang enemies chase and shoot. Survives scene loads; only its writers lower it.
  static inline bool attackNow = false;

  float healthBar = 100.0f;  // its health
  float damage = 25.0f;      // taken by one shot of the player
  TemplateRef ragdoll;       // takes its place when it dies

  // Closer than this it stands and shoots; farther it chases with its pistol holding fire.
  static constexpr float shootingRange = 10.0f;

  void awake() override;
  void start() override;
  void update() override;
  void onCollisionEnter(const Collision& collision) override;

  // One shot of the player on this enemy.
  void DecreasingHealth();

  [[nodiscard]] float distanceToPlayer() const { return dist; }
  [[nodiscard]] bool dead() const { return dead_; }

 private:
  // Chases over the navigation mesh when its agent is on one, else straight at the player.
  void chase(glm::vec3 target);
  void holdStill();
  void setAnim(bool fire, bool run);
  void die();

  float dist = 0.0f;
  Ref<Animator> anim;
  Ref<SceneObject> player;
  Ref<pistolFirePolice> pistol_;
  Ref<NavMeshAgent> agent_;
  Ref<CharacterMover> mover_;
  bool dead_ = false;  // a second shot in the frame it dies must not spawn a second replacement
};

}  // namespace cm
