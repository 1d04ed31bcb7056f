// Leaves the intro for the menu five seconds after the scene starts.
#pragma once

#include <memory>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/scene/scene_manager.h"

namespace cm {

class TaptoContinue : public Component {
 public:
  static void Describe(TypeBuilder<TaptoContinue>& t);

  // The load to the menu; followed by LoadingPercentage1.
  static std::shared_ptr<SceneLoad> async1;

  void start() override;
  void LoadMenu();
};

}  // namespace cm
