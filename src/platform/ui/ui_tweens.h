// Timed animations of UI objects (scale, colour, alpha, position) stepped once a frame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <tweeny/tweeny.h>
#include <glm/glm.hpp>

#include "platform/core/engine_system.h"
#include "platform/core/ref.h"

namespace cm {

class Component;
class Graphic;
class RectTransform;
class SceneObject;

// Game time stops with the pause; real time keeps panels moving while the game is paused.
enum class TweenClock { Game, Real };

// One leg of a tween: reach `to` after `seconds` more.
template <class V>
struct TweenLeg {
  V to;
  float seconds;
};

class UiTweens : public EngineSystem {
 public:
  static UiTweens& Of(Engine& engine);

  using Done = std::function<void()>;

  // Each starts from the target's value now, runs its legs in order and calls `done` when the last leg
  // ends. A new tween of the same kind on the same target replaces the running one, whose `done` is
  // then never called. A target that goes away ends its tweens silently.
  void scale(SceneObject& target, std::vector<TweenLeg<float>> legs, TweenClock clock = TweenClock::Game,
             Done done = {});
  void color(Graphic& target, std::vector<TweenLeg<glm::vec4>> legs, TweenClock clock = TweenClock::Game,
             Done done = {});
  void alpha(Graphic& target, std::vector<TweenLeg<float>> legs, TweenClock clock = TweenClock::Game,
             Done done = {});
  void position(RectTransform& target, std::vector<TweenLeg<glm::vec2>> legs,
                TweenClock clock = TweenClock::Game, Done done = {});
  // Ends every tween on the object or component, without their `done`.
  void kill(const Identified& target);

  [[nodiscard]] std::size_t running() const { return tweens_.size(); }

  void afterFrame(Engine& engine) override;

 private:
  enum class Kind { Scale, Color, Alpha, Position };
  using Values = std::array<float, 4>;
  struct Running;
  void start(Kind kind, const Identified& target, Ref<SceneObject> object, Ref<Component> component,
             Values from, const std::vector<std::pair<Values, float>>& legs, TweenClock clock, Done done);
  static void apply(const Running& tween, const Values& values);

  struct Running {
    Kind kind;
    Ref<SceneObject> object;                          // scale
    Ref<Component> component;                         // colour, alpha, position
    tweeny::tween<float, float, float, float> curve;  // in milliseconds
    double elapsed = 0.0;                             // seconds
    TweenClock clock;
    Done done;
    std::uint64_t key;  // which target, for replacing and killing
  };
  std::vector<Running> tweens_;
};

}  // namespace cm
