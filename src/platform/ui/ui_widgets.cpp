// Widget fields, click wiring and scroll positioning.
#include "platform/ui/ui_widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/core/hook_guard.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_rect.h"
#include "platform/core/value_field.h"

namespace cm {

float Graphic::visibleAlpha() const { return color.a * CanvasGroup::EffectiveAlpha(object()); }

// The list is built once and lives until the program ends, so the returned reference stays valid.
// A new TextAnchor value needs its own pair here to have a name.
const std::vector<std::pair<TextAnchor, const char*>>& EnumNames<TextAnchor>::list() {
  static const std::vector<std::pair<TextAnchor, const char*>> names{
      {TextAnchor::UpperLeft, "UpperLeft"},       {TextAnchor::UpperCenter, "UpperCenter"},
      {TextAnchor::UpperRight, "UpperRight"},     {TextAnchor::MiddleLeft, "MiddleLeft"},
      {TextAnchor::MiddleCenter, "MiddleCenter"}, {TextAnchor::MiddleRight, "MiddleRight"},
      {TextAnchor::LowerLeft, "LowerLeft"},       {TextAnchor::LowerCenter, "LowerCenter"},
      {TextAnchor::LowerRight, "LowerRight"}};
  return names;
}

// The fields inherited from Graphic are added through the shared helper, so a new common field
// needs describing in just one place.
void Text::Describe(TypeBuilder<Text>& t) {
  DescribeGraphic(t);
  t.field("text", &Text::text).field("fontSize", &Text::fontSize).field("alignment", &Text::alignment);
}

void Image::Describe(TypeBuilder<Image>& t) {
  DescribeGraphic(t);
  t.field("sprite", &Image::sprite).field("fillAmount", &Image::fillAmount);
}

// Infinity and NaN both give 0, so positive infinity doesn't fill the picture; 1.3 becomes 1.
// Writing the field directly skips this limit.
void Image::setFillAmount(float amount) {
  fillAmount = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
}

void PersistentListener::DescribeRecord(FieldList<PersistentListener>& f) {
  f.field("target", &PersistentListener::target)
      .field("component", &PersistentListener::component)
      .field("operation", &PersistentListener::operation)
      .field("argument", &PersistentListener::argument);
}

// A call that can't be delivered is logged and skipped, and the ones after it still run.
void RunListeners(const Component& owner, const std::vector<PersistentListener>& listeners) {
  for (const auto& l : listeners) {
    SceneObject* target = l.target.get();
    if (!target) {
      Log::Write(owner.typeName() + " " + owner.object().path() + ": click target is missing");
      continue;
    }
    // Without a component name the operation goes to the object as a message; with one, it goes to
    // that single component.
    if (l.component.empty()) {
      target->sendMessage(l.operation, l.argument);
      continue;
    }
    Component* receiver = FindComponentByTypeName(*target, l.component);
    if (!receiver) {
      Log::Write(owner.typeName() + " " + owner.object().path() + ": no " + l.component + " on " +
                 target->path());
      continue;
    }
    receiver->callOperation(l.operation, l.argument);
  }
}

void Button::Describe(TypeBuilder<Button>& t) {
  t.field("interactable", &Button::interactable).field("onClick", &Button::onClick);
}

// Returns the id just stored and then advances the counter. Ids aren't handed out again after a
// removal, so an old id can't remove a newer handler.
int Button::addListener(std::function<void()> listener) {
  listeners_.push_back({nextId_, std::move(listener)});
  return nextId_++;
}

// An unknown or already removed id matches nothing and changes nothing.
void Button::removeListener(int id) {
  std::erase_if(listeners_, [id](const Runtime& r) { return r.id == id; });
}

void Button::removeAllListeners() { listeners_.clear(); }

void Button::click() {
  // Handlers may rewire this button; work from copies. Removal waits for the frame's end.
  const auto persistent = onClick;
  // The copies also fix who takes part: a handler removed by an earlier one still runs in this
  // click, and one added now waits for the next.
  const auto runtime = listeners_;
  RunListeners(*this, persistent);
  // Empty functions are skipped, as calling an empty std::function throws.
  for (const auto& r : runtime)
    if (r.call) Guarded(*this, "onClick listener", r.call);
}

bool Button::isInteractable() const {
  return interactable && isActiveAndEnabled() && CanvasGroup::AllowsInteraction(object());
}

void ScrollRect::Describe(TypeBuilder<ScrollRect>& t) {
  t.field("content", &ScrollRect::content)
      .field("horizontal", &ScrollRect::horizontal)
      .field("vertical", &ScrollRect::vertical)
      .field("normalizedPosition", &ScrollRect::normalizedPosition);
}

// Puts the content at the position set in the field, (0, 1) by default, which is the top left.
void ScrollRect::start() { setNormalizedPosition(normalizedPosition); }

namespace {
struct ScrollGeometry {
  UiRect view;
  UiRect content;
  glm::vec2 hidden;  // content larger than the view by this much (negative when smaller)
};

// Both rectangles are in the units of the content's parent, so they can be subtracted directly. It
// fails when the content is unset or has no parent. The content's own rotation and scale play no
// part in the result.
bool Geometry(const RectTransform* content, ScrollGeometry& out) {
  if (!content || !content->object().parent()) return false;
  out.view = PlacementOf(*content->object().parent()).local;
  out.content = content->rectInParent();
  out.hidden = out.content.size - out.view.size;
  return true;
}
}  // namespace

// The reverse of setNormalizedPosition: a view from -100 to 100 and content 500 wide starting at
// -250 hide 300, so the result is (-100 + 250) / 300 = 0.5. Without usable content the stored
// field is returned.
glm::vec2 ScrollRect::currentNormalizedPosition() const {
  ScrollGeometry g;
  if (!Geometry(content.get(), g)) return normalizedPosition;
  glm::vec2 out;
  for (int axis = 0; axis < 2; ++axis) {
    const float hidden = g.hidden[axis];
    // Content as large as the view has nowhere to scroll, so 0 stands in for a division by almost
    // nothing. The result isn't clamped: content moved past an edge gives values below 0 or above
    // 1.
    out[axis] = std::abs(hidden) < 1e-4f ? 0.0f : (g.view.min[axis] - g.content.min[axis]) / hidden;
  }
  return out;
}

void ScrollRect::setNormalizedPosition(glm::vec2 position) {
  RectTransform* rt = content.get();
  ScrollGeometry g;
  if (!Geometry(rt, g)) return;
  for (int axis = 0; axis < 2; ++axis) {
    // A locked axis keeps its present place, whatever value is passed for it.
    if ((axis == 0 && !horizontal) || (axis == 1 && !vertical)) continue;
    const float wanted = std::clamp(std::isfinite(position[axis]) ? position[axis] : 0.0f, 0.0f, 1.0f);
    // At 1 the far edges meet: with the view from -100 to 100 and 300 hidden, the content starts
    // at -400 and its 500 units end at 100. Smaller content works too, as hidden is then negative
    // and 1 moves it up to the far edge.
    const float newMin = g.view.min[axis] - g.hidden[axis] * wanted;
    // Adding the difference works for any anchors and pivot, since anchoredPosition shifts the
    // rectangle without changing its size.
    rt->anchoredPosition[axis] += newMin - g.content.min[axis];
  }
}

// The other axis is read back and passed through, so it stays put while it lies within 0 to 1;
// content beyond an edge is pulled back to that edge if the axis is enabled.
void ScrollRect::setVerticalNormalizedPosition(float v) {
  setNormalizedPosition({currentNormalizedPosition().x, v});
}

void ScrollRect::setHorizontalNormalizedPosition(float h) {
  setNormalizedPosition({h, currentNormalizedPosition().y});
}

}  // namespace cm
