// Splash to the next build index after a wait in game time.
#include "flow/SplashScene.h"

#include "platform/core/engine.h"
#include "platform/scene/scene_system.h"

namespace cm {

void SplashScene::Describe(TypeBuilder<SplashScene>& t) { t.operation("LoadScene", &SplashScene::LoadScene); }

void SplashScene::LoadScene() {
  schedule("LoadScene", 3.0f, [this] {
    SceneSystem& scenes = SceneSystem::Of(engine());
    scenes.loadSceneAsync(scenes.activeIndex() + 1);
  });
}

}  // namespace cm
