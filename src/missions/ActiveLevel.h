// Shows the level end once no target is left in the scene.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class ActiveLevel : public Component {
 public:
  ActiveLevel() { wantTicks(TickUpdate); }
  static void Describe(TypeBuilder<ActiveLevel>& t);

  Ref<SceneObject> activeLevelClear;  // the level-clear object

  void start() override;
  void update() override;

 private:
  int policeCount = 0;  // objects tagged "Target" at the last count
  bool oneTime = true;
};

}  // namespace cm
