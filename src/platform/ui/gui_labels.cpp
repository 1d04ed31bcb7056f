// Immediate-mode labels of the frame's GUI pass.
#include "platform/ui/gui_labels.h"

#include "platform/core/engine.h"

namespace cm {

// Finds or creates the engine's one label list, then fills it slot by slot as components draw.
GuiLabels& GuiLabels::Of(Engine& engine) {
  GuiLabels* system = engine.system<GuiLabels>();
  if (!system) system = &engine.addSystem<GuiLabels>();
  return *system;
}

void GuiLabels::label(const UiRect& rect, std::string_view text, int fontSize, glm::vec4 color,
                      TextAnchor alignment, Ref<SceneObject> owner) {
  // Labels past the cap are dropped silently. Slots from count_ onward hold stale labels, so every
  // field is overwritten below.
  if (count_ >= maxLabels) return;
  if (count_ == slots_.size()) slots_.emplace_back();
  GuiLabel& slot = slots_[count_++];
  slot.rect = rect;
  slot.text.assign(text);
  slot.fontSize = fontSize;
  slot.color = color;
  slot.alignment = alignment;
  slot.owner = owner;
}

}  // namespace cm
