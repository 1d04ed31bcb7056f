// The privacy-policy details panel: asks the host for the text and shows it.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/ui/ui.h"

namespace cm {

class NuvikPPDetails : public Component {
 public:
  static void Describe(TypeBuilder<NuvikPPDetails>& t);

  Ref<Text> contetText;
  Ref<SceneObject> View;
  Ref<ScrollRect> scrollView;

  void show();
  void hide();

 private:
  void onText(const std::string& text);
};

}  // namespace cm
