// Scene loads bound from data.
#include "platform/scene/scene_switch.h"

#include "platform/core/engine.h"

namespace cm {

void SceneSwitch::Describe(TypeBuilder<SceneSwitch>& t) {
  t.field("sceneName", &SceneSwitch::sceneName)
      .operation("Load", &SceneSwitch::Load)
      .operation("LoadIndex", &SceneSwitch::LoadIndex);
}

void SceneSwitch::Load() { engine().scenes().loadScene(sceneName); }

void SceneSwitch::LoadIndex(int buildIndex) { engine().scenes().loadScene(buildIndex); }

}  // namespace cm
