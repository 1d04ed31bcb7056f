// Splash to the next build index after a wait in game time.
#include "flow/SplashScene.h"

#include "platform/core/engine.h"

namespace cm {

void SplashScene::Describe(TypeBuilder<SplashScene>& t) { t.operation("LoadScene", &SplashScene::LoadScene); }

void SplashScene::LoadScene() {
  schedule("LoadScene", 3.0f, [this] {
    SceneManager& scenes = engine().scenes();
    scenes.loadSceneAsync(scenes.activeIndex() + 1);
  });
}

}  // namespace cm
