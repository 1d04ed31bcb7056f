// A designer's tool: a button or an event loads a named scene through it.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class SceneSwitch : public Component {
 public:
  static void Describe(TypeBuilder<SceneSwitch>& t);

  std::string sceneName;

  // Loads sceneName at the end of the frame.
  void Load();
  // Loads the scene of that build index at the end of the frame.
  void LoadIndex(int buildIndex);
};

}  // namespace cm
