// The splash: once told to, waits three seconds and loads the next scene in the background.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class SplashScene : public Component {
 public:
  static void Describe(TypeBuilder<SplashScene>& t);
  void LoadScene();
};

}  // namespace cm
