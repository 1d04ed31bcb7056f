// Walks its object's navigation agent after a car, wherever the car goes.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class NavMeshAgent;

class FollowingScript : public Component {
 public:
  static void Describe(TypeBuilder<FollowingScript>& t);
  FollowingScript() { wantTicks(TickUpdate); }

  Ref<SceneObject> playerCar;

  void start() override;
  void update() override;

 private:
  Ref<NavMeshAgent> agent;
};

}  // namespace cm
