// Intro to menu in the background.
#include "flow/TaptoContinue.h"

#include "platform/core/engine.h"
#include "platform/scene/scene_system.h"

namespace cm {

// Waits five seconds after start, then loads the next build index in the background, keeping the
// load in a static that others can follow.
std::shared_ptr<SceneLoad> TaptoContinue::async1;

void TaptoContinue::Describe(TypeBuilder<TaptoContinue>& t) {
  t.operation("LoadMenu", &TaptoContinue::LoadMenu);
}

void TaptoContinue::start() { invoke("LoadMenu", 5.0f); }

void TaptoContinue::LoadMenu() {
  SceneSystem& scenes = SceneSystem::Of(engine());
  async1 = scenes.loadSceneAsync(scenes.activeIndex() + 1);
}

}  // namespace cm
