// A mask over the game while a host dialog is up; the host's answer hides it.
#pragma once

#include <string>

#include "platform/core/component_registry.h"
#include "publisher/AdPanels.h"

namespace cm {

class NuvikADMask : public AdMask {
 public:
  static void Describe(TypeBuilder<NuvikADMask>& t);

  Ref<SceneObject> View;

  void start() override;
  void Show(const std::string& value) override;
};

}  // namespace cm
