// The consent scene's component: goes straight on to the splash; its view's buttons stay usable.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class NuvikPrivacyPolicy : public Component {
 public:
  static void Describe(TypeBuilder<NuvikPrivacyPolicy>& t);

  Ref<SceneObject> view;

  void start() override;

  void showPP();
  void onEnter();
  void onExit();
  void openGame();
};

}  // namespace cm
