// Loading bars: fill amount and whole-number percentage of the followed load.
#include "flow/LoadingBar.h"

#include <cmath>

#include "platform/core/scene_object.h"

namespace cm {

void LoadingBar::start() {
  if (Text* label = _MyText.get()) label->text = "0%";
}

void LoadingBar::update() {
  const SceneLoad* followed = load();
  if (!followed) return;
  const float progress = followed->progress();
  if (Image* bar = object().getComponent<Image>()) bar->fillAmount = progress;
  if (Text* label = _MyText.get())
    label->text = std::to_string(static_cast<int>(std::floor(progress * 100.0f))) + "%";
}

}  // namespace cm
