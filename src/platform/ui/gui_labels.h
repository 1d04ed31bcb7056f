// Immediate-mode labels: what components draw in their GUI pass, kept until the next frame's input so the
// front end that draws can show them after the frame.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/engine_system.h"
#include "platform/core/ref.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_widgets.h"

namespace cm {

struct GuiLabel {
  UiRect rect;  // screen pixels, origin top left as immediate-mode layouts use
  std::string text;
  int fontSize = 14;
  glm::vec4 color{1.0f};
  TextAnchor alignment = TextAnchor::UpperLeft;
  Ref<SceneObject> owner;
};

class GuiLabels : public EngineSystem {
 public:
  static constexpr std::size_t maxLabels = 256;  // a runaway component cannot grow a frame's list forever

  static GuiLabels& Of(Engine& engine);

  void processInput(Engine&) override { count_ = 0; }
  void sceneChanged(Engine&) override { count_ = 0; }

  // Copies into a slot kept from earlier frames, so a steady GUI pass allocates nothing.
  // `owner`: the object whose component draws it, which the scene dump lists it under.
  void label(const UiRect& rect, std::string_view text, int fontSize, glm::vec4 color, TextAnchor alignment,
             Ref<SceneObject> owner = {});
  [[nodiscard]] std::span<const GuiLabel> labels() const { return {slots_.data(), count_}; }

 private:
  std::vector<GuiLabel> slots_;
  std::size_t count_ = 0;
};

}  // namespace cm
