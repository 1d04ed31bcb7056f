// Canvas scaling and canvas-group inheritance.
#include "platform/ui/ui_canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace cm {

// Works out how many pixels a canvas unit covers and how canvas groups combine over a subtree. A
// canvas takes its factor from an enabled scaler on the same object, which computes it from the
// engine's screen size at each call, so nothing needs updating after a resize. The group queries
// share one upward walk and differ only in how they fold the values together.
void Canvas::Describe(TypeBuilder<Canvas>& t) {
  t.field("sortOrder", &Canvas::sortOrder).field("renderMode", &Canvas::renderMode);
}

float Canvas::scaleFactor() const {
  // A disabled scaler counts as none.
  if (auto* scaler = object().getComponent<CanvasScaler>(); scaler && scaler->enabled())
    return scaler->currentScaleFactor();
  return 1.0f;
}

// The search starts at the parent, so the object's own canvas does not count; a disabled canvas
// above still does.
bool Canvas::isRootCanvas() const {
  for (const SceneObject* o = object().parent(); o; o = o->parent())
    if (o->getComponent<Canvas>()) return false;
  return true;
}

void CanvasScaler::Describe(TypeBuilder<CanvasScaler>& t) {
  t.field("uiScaleMode", &CanvasScaler::uiScaleMode)
      .field("scaleFactor", &CanvasScaler::scaleFactor)
      .field("referenceResolution", &CanvasScaler::referenceResolution)
      .field("screenMatchMode", &CanvasScaler::screenMatchMode)
      .field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

float CanvasScaler::scaleFactorFor(glm::ivec2 screenSize) const {
  // A floor above zero, since canvas units are pixels divided by this factor.
  constexpr float smallest = 1e-4f;
  if (uiScaleMode == CanvasScaleMode::ConstantPixelSize) return std::max(smallest, scaleFactor);
  // A screen or reference side of zero is raised to 1, which keeps the division and the logarithms
  // finite.
  const glm::vec2 screen(std::max(1, screenSize.x), std::max(1, screenSize.y));
  const glm::vec2 reference = glm::max(referenceResolution, glm::vec2(1.0f));
  const glm::vec2 ratio = screen / reference;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      return std::min(ratio.x, ratio.y);
    case ScreenMatchMode::Shrink:
      return std::max(ratio.x, ratio.y);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  // Blending in log space makes a half-way match treat doubling either side alike.
  const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // For a reference of 800 by 600 and a screen of 1600 by 600 the ratios are 2 and 1; a match of
  // 0.5 gives 2 to the power 0.5, about 1.41, where Expand gives 1 and Shrink 2.
  const float blended = std::log2(ratio.x) * (1.0f - match) + std::log2(ratio.y) * match;
  return std::max(smallest, std::exp2(blended));
}

float CanvasScaler::currentScaleFactor() const { return scaleFactorFor(engine().screenSize); }

void CanvasGroup::Describe(TypeBuilder<CanvasGroup>& t) {
  t.field("alpha", &CanvasGroup::alpha)
      .field("interactable", &CanvasGroup::interactable)
      .field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

namespace {
// Visits the enabled groups from the object up, stopping after one that ignores its parents. Asked for
// every graphic a frame draws, so it walks the components in place instead of listing them.
template <class F>
void ForEachGroup(const SceneObject& object, F&& visit) {
  // Looked up once, ahead of the walk, and reused for every component.
  const std::uint32_t wanted = ComponentSlot<CanvasGroup>();
  for (const SceneObject* o = &object; o; o = o->parent()) {
    bool stop = false;
    for (const auto& component : o->components()) {
      if (component->destroyed()) continue;
      const CanvasGroup* group = SceneObject::As<CanvasGroup>(component.get(), wanted);
      if (!group || !group->enabled()) continue;
      visit(*group);
      // Takes effect only after this object's other components, so a second group beside it still
      // counts.
      stop = stop || group->ignoreParentGroups;
    }
    if (stop) return;
  }
}
}  // namespace

float CanvasGroup::EffectiveAlpha(const SceneObject& object) {
  float alpha = 1.0f;
  // Groups multiply: 0.5 inside 0.5 gives 0.25. Clamping each one stops a value above 1 from
  // undoing a parent's fade.
  ForEachGroup(object, [&](const CanvasGroup& g) { alpha *= std::clamp(g.alpha, 0.0f, 1.0f); });
  return alpha;
}

bool CanvasGroup::AllowsRaycasts(const SceneObject& object) {
  bool allowed = true;
  // One group that says no is enough, and with no groups the answer is yes.
  ForEachGroup(object, [&](const CanvasGroup& g) { allowed = allowed && g.blocksRaycasts; });
  return allowed;
}

bool CanvasGroup::AllowsInteraction(const SceneObject& object) {
  bool allowed = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { allowed = allowed && g.interactable; });
  return allowed;
}

}  // namespace cm
