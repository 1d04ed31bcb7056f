// State-machine animators: parameters, layered states with lengths, transitions on conditions or exit
// time, and animation events delivered as messages to the animator's object.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"
#include "platform/core/value.h"

namespace cm {

enum class AnimatorParameterType { Bool, Float, Int, Trigger };
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };
enum class AnimatorUpdateMode { Normal, UnscaledTime };

template <>
struct EnumNames<AnimatorParameterType> {
  static const std::vector<std::pair<AnimatorParameterType, const char*>>& list();
};
template <>
struct EnumNames<AnimatorConditionMode> {
  static const std::vector<std::pair<AnimatorConditionMode, const char*>>& list();
};
template <>
struct EnumNames<AnimatorUpdateMode> {
  static const std::vector<std::pair<AnimatorUpdateMode, const char*>>& list();
};

struct AnimatorParameterDef {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Bool;
  Value defaultValue;  // "default": bool for Bool and Trigger, a number for Float and Int; none reads 0
  static void DescribeRecord(FieldList<AnimatorParameterDef>& f);
};

struct AnimatorCondition {
  std::string parameter;
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0.0f;
  static void DescribeRecord(FieldList<AnimatorCondition>& f);
};

struct AnimationEventDef {
  float time = 0.0f;  // seconds into the state
  std::string operation;
  Value argument;
  static void DescribeRecord(FieldList<AnimationEventDef>& f);
};

struct AnimatorStateDef {
  std::string name;
  float length = 1.0f;  // seconds of the state's motion at speed 1
  bool loop = true;
  float speed = 1.0f;
  std::vector<AnimationEventDef> events;
  static void DescribeRecord(FieldList<AnimatorStateDef>& f);
};

struct AnimatorTransitionDef {
  std::string from = "Any";  // a state name, or "Any" for every state but the destination
  std::string to;
  std::vector<AnimatorCondition> conditions;  // all must hold
  float exitTime = -1.0f;                     // normalised time that must be reached; negative: none
  float duration = 0.0f;                      // seconds until the destination becomes current
  static void DescribeRecord(FieldList<AnimatorTransitionDef>& f);
};

struct AnimatorLayerDef {
  std::string name = "Base Layer";
  float weight = 1.0f;
  std::string defaultState;  // empty: the first state
  std::vector<AnimatorStateDef> states;
  std::vector<AnimatorTransitionDef> transitions;
  static void DescribeRecord(FieldList<AnimatorLayerDef>& f);
};

struct AnimatorController {
  std::vector<AnimatorParameterDef> parameters;
  std::vector<AnimatorLayerDef> layers;
  static void DescribeRecord(FieldList<AnimatorController>& f);
};

// Throws FieldError naming the first dangling state or parameter, duplicate name or unfit condition.
void ValidateController(const AnimatorController& controller);

// Read as a record, then checked, so a broken controller fails the scene load.
template <>
struct Codec<AnimatorController> {
  static const char* Name() { return "animator controller"; }
  static void Read(AnimatorController& out, const Json& v, LoadContext& context);
  static Json Write(const AnimatorController& v) {
    return WriteRecord(&v, RecordFields<AnimatorController>());
  }
};

class Animator : public Component {
 public:
  Animator() { wantTicks(TickAnimate); }
  static void Describe(TypeBuilder<Animator>& t);

  AnimatorController controller;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  float speed = 1.0f;

  // Replaces the controller and starts over from its defaults.
  void setController(AnimatorController c);

  void setBool(std::string_view name, bool value);
  void setFloat(std::string_view name, float value);
  void setInteger(std::string_view name, int value);
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  [[nodiscard]] bool getBool(std::string_view name) const;
  [[nodiscard]] float getFloat(std::string_view name) const;
  [[nodiscard]] int getInteger(std::string_view name) const;
  [[nodiscard]] bool hasParameter(std::string_view name) const;

  [[nodiscard]] int layerCount() const { return static_cast<int>(controller.layers.size()); }
  void setLayerWeight(int layer, float weight);
  [[nodiscard]] float layerWeight(int layer) const;

  // During a transition the source stays current until the transition ends. Empty for no state.
  [[nodiscard]] const std::string& currentStateName(int layer = 0) const;
  [[nodiscard]] bool isInState(int layer, std::string_view name) const;
  [[nodiscard]] bool isInTransition(int layer = 0) const;
  // Seconds in the current state over its length; counts on past 1 for loops (1.5: half-way, second pass).
  [[nodiscard]] float normalizedTime(int layer = 0) const;
  // Jumps to a state at once, dropping any transition.
  void play(std::string_view state, int layer = 0);

  void awake() override { bind(); }
  // A pooled copy's next life binds afresh: its parameters and states start from the controller's
  // defaults, as a new copy's do.
  void onDestroy() override { bound_ = false; }
  void animate() override;

 private:
  struct Parameter {
    float number = 0.0f;  // bools and triggers hold 0 or 1, ints their value
  };
  struct Layer {
    int state = -1;
    float time = 0.0f;
    bool fresh = true;  // just entered: events at time 0 are still due
    float weight = 1.0f;
    int transition = -1;  // index into the layer's transitions while one runs
    float transitionElapsed = 0.0f;
    int next = -1;
    float nextTime = 0.0f;
    bool nextFresh = true;
  };

  // Bound operations for scene wiring and animation events.
  void setTriggerOperation(const std::string& name) { setTrigger(name); }
  void resetTriggerOperation(const std::string& name) { resetTrigger(name); }
  void playOperation(const std::string& state) { play(state); }

  void bind() const;
  int parameterIndex(std::string_view name) const;
  Parameter* parameterFor(std::string_view name, bool wantsNumber, const char* what);
  bool conditionsHold(const AnimatorTransitionDef& t) const;
  int chooseTransition(int layerIndex) const;
  void enter(int layerIndex, int state);
  void advance(const AnimatorStateDef& state, float& time, bool& fresh, float dt);
  void step(int layerIndex, float dt);

  bool evaluating_ = false;
  std::optional<AnimatorController> pendingController_;  // set by an event while layers are stepping
  mutable bool bound_ = false;
  mutable std::vector<Parameter> parameters_;
  mutable std::vector<Layer> layers_;
};

}  // namespace cm
