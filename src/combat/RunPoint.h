// A trigger on a fleeing target's escape route: turns the walker on and counts passes; the target got
// away when the count reaches this run point's counterRun.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class RunPoint : public Component {
 public:
  static void Describe(TypeBuilder<RunPoint>& t);

  int counterRun = 1;  // passes counted by all run points of the scene at which the target has escaped

  // Passes of every walker through every run point of the scene; reset by any run point's start.
  static inline int counter = 0;

  void start() override;
  void onTriggerEnter(Collider& other) override;

  // That object entering the volume.
  void Enter(SceneObject& other);
  // The first active object of that tag entering: for scenarios and tools.
  void EnterTagged(const std::string& tag);
};

}  // namespace cm
