// Touch and pointer dispatch to the UI: which graphic is hit, and press-then-release clicks on buttons.
#pragma once

#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/engine_system.h"
#include "platform/core/ref.h"

namespace cm {

class Engine;
class Graphic;
class Button;
class OnScreenControl;

// A press on a button followed by a release over the same button clicks it, if it is interactable then.
// An on-screen control under the press keeps that finger until it lifts, wherever it moves meanwhile.
// Feed either touches or the pointer for one tap, not both.
class UiSystem : public EngineSystem {
 public:
  void processInput(Engine& engine) override;
  void sceneChanged(Engine&) override {
    presses_.clear();
    held_.clear();
  }

 private:
  static constexpr int mousePointer = std::numeric_limits<int>::min();
  struct Press {
    int pointer;  // touch id, or mousePointer
    Ref<Button> button;
  };
  struct Hold {
    int pointer;
    Ref<OnScreenControl> control;
  };
  void press(Engine& engine, int pointer, glm::vec2 at);
  void drag(int pointer, glm::vec2 at);
  void release(Engine& engine, int pointer, glm::vec2 at);
  std::vector<Press> presses_;
  std::vector<Hold> held_;
};

// The top-most graphic that takes a touch at this screen point: highest canvas sort order first, then
// later in the hierarchy on top. Canvas groups that do not block raycasts let touches through.
[[nodiscard]] Graphic* RaycastUi(Engine& engine, glm::vec2 screenPoint);
[[nodiscard]] bool IsPointerOverUi(Engine& engine, glm::vec2 screenPoint);
// The button a touch at this point would reach (the hit graphic's or its nearest parent's), or null.
[[nodiscard]] Button* ButtonAt(Engine& engine, glm::vec2 screenPoint);

}  // namespace cm
