// The destination moves with the car every frame; the agent re-plans from wherever it stands.
#include "missions/FollowingScript.h"

#include "platform/core/scene_object.h"
#include "platform/navigation/nav_mesh_agent.h"

namespace cm {

void FollowingScript::Describe(TypeBuilder<FollowingScript>& t) {
  t.field("playerCar", &FollowingScript::playerCar);
}

void FollowingScript::start() { agent = object().getComponent<NavMeshAgent>(); }

void FollowingScript::update() {
  NavMeshAgent* a = agent.get();
  SceneObject* car = playerCar.get();
  if (a && car) a->SetDestination(car->position());
}

}  // namespace cm
