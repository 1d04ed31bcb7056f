// An enemy wave: each death brings a replacement until the wave is spent, then the level end shows.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class InstantiateEnemies : public Component {
 public:
  static void Describe(TypeBuilder<InstantiateEnemies>& t);

  std::vector<Ref<SceneObject>> points;  // spawn poses
  std::vector<TemplateRef> enemies;      // enemy templates
  int enemyInstantiation = 0;            // replacements the wave spawns [Limit: >= 0]
  Ref<SceneObject> levelClear;           // shown when the last enemy dies

  // An enemy of the wave died.
  void InstantiateEnemy();

 private:
  // Uniform over every entry but the last; the only entry when there is one; -1 when there are none.
  int pick(std::size_t count);

  int counterEnemies = 0;
  int randomNumberPoints = 0;
  int randomEnemies = 0;
  bool reportedShortList = false;
};

}  // namespace cm
