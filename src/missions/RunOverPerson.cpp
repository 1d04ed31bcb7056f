// Shared by Kil1stLevel and KillGirlFriend.
#include "missions/RunOverPerson.h"

#include "flow/GameManager.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace cm::runover {

// Resolves which object struck a person and swaps that person for a ragdoll, losing the mission;
// nothing here checks what the hitter is.
SceneObject& Hitter(const Collision& collision) {
  if (collision.rigidbody) return collision.rigidbody->object();
  return *collision.object;
}

void Fall(SceneObject& person, const TemplateRef& ragdoll) {
  Engine& engine = person.engine();
  // Spawned first, while the person still supplies the pose.
  engine.instantiate(ragdoll, person.position(), person.rotation());
  GameManager::GameOver = true;
  engine.destroy(person);
}

}  // namespace cm::runover
