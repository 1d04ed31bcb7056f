// A chain of checkpoints driven through in order, one shown at a time with its minimap marker.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class CheckPoints : public Component {
 public:
  static void Describe(TypeBuilder<CheckPoints>& t);

  std::vector<Ref<SceneObject>> checkPoints;     // in driving order, each with a CheckPointsCleared
  std::vector<Ref<SceneObject>> checkPointsMap;  // the minimap marker of the checkpoint at the same index

  void start() override;

  // The active checkpoint was driven through: the next one shows and is armed.
  void UpdateCheckPoint();

  [[nodiscard]] int activeIndex() const { return counter; }

 private:
  // Shows the checkpoint and marker at `active` and hides the rest; an index past the end hides all.
  void showOnly(int active);

  int counter = 0;
};

}  // namespace cm
