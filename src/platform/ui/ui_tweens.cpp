// UI tweens: curves from tweeny, targets held by handle so a removed object simply ends its tween.
#include "platform/ui/ui_tweens.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_widgets.h"

namespace cm {
namespace {

// The slot index fills the upper 32 bits and the generation the lower: index 2, generation 3 gives
// 0x200000003. With the generation in the key, a new object in a reused slot doesn't match the old
// one's tweens.
std::uint64_t KeyOf(const Identified& target) {
  return (std::uint64_t{target.slotIndex()} << 32) | target.slotGeneration();
}

std::int32_t Milliseconds(float seconds) {
  // tweeny cannot divide a leg of no length; one millisecond is below any frame.
  if (!std::isfinite(seconds) || seconds <= 0.0f) return 1;
  // Legs are capped at one hour, 3,600,000 ms, which fits a 32-bit integer; 0.25 seconds becomes
  // 250.
  return static_cast<std::int32_t>(std::lround(std::min(seconds, 3600.0f) * 1000.0f));
}

}  // namespace

// The system is added on first use, so callers don't have to register it beforehand.
UiTweens& UiTweens::Of(Engine& engine) {
  UiTweens* system = engine.system<UiTweens>();
  if (!system) system = &engine.addSystem<UiTweens>();
  return *system;
}

// Common path of the four public tweens: they pack their value into four floats, with zeros in the
// unused places, and fill just the handle that matches the kind.
void UiTweens::start(Kind kind, const Identified& target, Ref<SceneObject> object, Ref<Component> component,
                     Values from, const std::vector<std::pair<Values, float>>& legs, TweenClock clock,
                     Done done) {
  // The old tween of this kind goes before the empty check below, so a call without legs still
  // stops it. Other kinds on the same target keep running.
  const std::uint64_t key = KeyOf(target);
  std::erase_if(tweens_, [&](const Running& t) { return t.key == key && t.kind == kind; });
  auto curve = tweeny::from(from[0], from[1], from[2], from[3]);
  // Each leg adds a point that starts where the previous one ended, so legs of 0.1 and 0.2 seconds
  // make a curve of 300 ms.
  for (const auto& [to, seconds] : legs) curve.to(to[0], to[1], to[2], to[3]).during(Milliseconds(seconds));
  Running running{
      kind, std::move(object), std::move(component), std::move(curve), 0.0, clock, std::move(done), key};
  if (legs.empty()) {
    // Nothing to animate: done at once, as an empty sequence would be.
    if (running.done) running.done();
    return;
  }
  tweens_.push_back(std::move(running));
}

// Only the x scale is read as the start, and apply writes one value to all three axes, so an
// uneven scale becomes uniform from the first step.
void UiTweens::scale(SceneObject& target, std::vector<TweenLeg<float>> legs, TweenClock clock, Done done) {
  std::vector<std::pair<Values, float>> points;
  for (const auto& leg : legs) points.push_back({{leg.to, 0, 0, 0}, leg.seconds});
  start(Kind::Scale, target, Ref<SceneObject>(&target), {}, {target.localScale().x, 0, 0, 0}, points, clock,
        std::move(done));
}

// Colour and alpha are separate kinds and don't replace each other. If both run on one graphic,
// both write its alpha, and the one later in the list has the last word in a frame.
void UiTweens::color(Graphic& target, std::vector<TweenLeg<glm::vec4>> legs, TweenClock clock, Done done) {
  std::vector<std::pair<Values, float>> points;
  for (const auto& leg : legs) points.push_back({{leg.to.r, leg.to.g, leg.to.b, leg.to.a}, leg.seconds});
  const glm::vec4 c = target.color;
  start(Kind::Color, target, {}, Ref<Component>(&target), {c.r, c.g, c.b, c.a}, points, clock,
        std::move(done));
}

// Red, green and blue are left alone, so other code can change the tint while the fade runs.
void UiTweens::alpha(Graphic& target, std::vector<TweenLeg<float>> legs, TweenClock clock, Done done) {
  std::vector<std::pair<Values, float>> points;
  for (const auto& leg : legs) points.push_back({{leg.to, 0, 0, 0}, leg.seconds});
  start(Kind::Alpha, target, {}, Ref<Component>(&target), {target.color.a, 0, 0, 0}, points, clock,
        std::move(done));
}

void UiTweens::position(RectTransform& target, std::vector<TweenLeg<glm::vec2>> legs, TweenClock clock,
                        Done done) {
  std::vector<std::pair<Values, float>> points;
  for (const auto& leg : legs) points.push_back({{leg.to.x, leg.to.y, 0, 0}, leg.seconds});
  const glm::vec2 p = target.anchoredPosition;
  start(Kind::Position, target, {}, Ref<Component>(&target), {p.x, p.y, 0, 0}, points, clock,
        std::move(done));
}

// Matches the exact target: killing a SceneObject ends its scale tween, but not the colour, alpha
// or position tweens, which are keyed by their component.
void UiTweens::kill(const Identified& target) {
  const std::uint64_t key = KeyOf(target);
  std::erase_if(tweens_, [&](const Running& t) { return t.key == key; });
}

// Components are held by their base type, so the concrete one is recovered by a cast; a null
// handle gives a null cast and nothing is written.
void UiTweens::apply(const Running& tween, const Values& v) {
  switch (tween.kind) {
    case Kind::Scale:
      if (SceneObject* o = tween.object.get()) o->setLocalScale(glm::vec3(v[0]));
      break;
    case Kind::Color:
      if (auto* g = dynamic_cast<Graphic*>(tween.component.get())) g->color = {v[0], v[1], v[2], v[3]};
      break;
    case Kind::Alpha:
      if (auto* g = dynamic_cast<Graphic*>(tween.component.get())) g->color.a = v[0];
      break;
    case Kind::Position:
      if (auto* r = dynamic_cast<RectTransform*>(tween.component.get())) r->anchoredPosition = {v[0], v[1]};
      break;
  }
}

void UiTweens::afterFrame(Engine& engine) {
  if (tweens_.empty()) return;
  const GameTime& time = engine.time();
  // Finished tweens call `done` after the pass, since a callback may start or kill tweens.
  std::vector<Done> finished;
  for (auto& tween : tweens_) {
    // Only scale tweens carry an object handle, so the kind decides which handle tells whether the
    // target still exists.
    const bool alive =
        tween.kind == Kind::Scale ? tween.object.get() != nullptr : tween.component.get() != nullptr;
    if (!alive) {
      tween.elapsed = -1.0;  // marks it for removal without its callback
      continue;
    }
    tween.elapsed += tween.clock == TweenClock::Real ? time.unscaledDeltaTime : time.deltaTime;
    const auto total = static_cast<double>(tween.curve.duration());
    // The position comes from the summed seconds, not from rounded steps, so rounding doesn't
    // build up: two frames of 1/60 second give 17 and then 33 ms. The minimum keeps a long frame
    // from overshooting, so the last step lands on the final value.
    const auto at = static_cast<std::int32_t>(std::min(total, std::round(tween.elapsed * 1000.0)));
    const auto& values = tween.curve.seek(at, true);
    apply(tween, {std::get<0>(values), std::get<1>(values), std::get<2>(values), std::get<3>(values)});
    // The callback moves out and the entry is only marked, because erasing it inside the loop
    // would invalidate the iteration.
    if (at >= static_cast<std::int32_t>(total)) {
      finished.push_back(std::move(tween.done));
      tween.elapsed = -1.0;
    }
  }
  // Finished entries leave before the callbacks run, so a callback that starts the same kind on
  // the same target adds a fresh tween, and running() no longer counts the old one.
  std::erase_if(tweens_, [](const Running& t) { return t.elapsed < 0.0; });
  for (auto& done : finished)
    if (done) done();
}

}  // namespace cm
