// An ambush: the opponent car driving in is stopped dead and two enemies jump out to attack.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class EnemiesActive : public Component {
 public:
  static void Describe(TypeBuilder<EnemiesActive>& t);

  std::vector<TemplateRef> enemies;         // the first two are spawned
  std::vector<Ref<SceneObject>> insPoints;  // the pose of each spawned enemy, by index

  void onTriggerEnter(Collider& other) override;
  void Enter(SceneObject& other);

 private:
  bool oneTime = true;
};

}  // namespace cm
