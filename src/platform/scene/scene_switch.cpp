// Scene loads bound from data.
#include "platform/scene/scene_switch.h"

#include "platform/core/engine.h"
#include "platform/scene/scene_system.h"

namespace cm {

// Exposes the scene name and two load operations to data; both operations pass their request to
// the engine's scene system, found through Of, and keep no state here.
void SceneSwitch::Describe(TypeBuilder<SceneSwitch>& t) {
  t.field("sceneName", &SceneSwitch::sceneName)
      .operation("Load", &SceneSwitch::Load)
      .operation("LoadIndex", &SceneSwitch::LoadIndex);
}

void SceneSwitch::Load() { SceneSystem::Of(engine()).loadScene(sceneName); }

void SceneSwitch::LoadIndex(int buildIndex) { SceneSystem::Of(engine()).loadScene(buildIndex); }

}  // namespace cm
