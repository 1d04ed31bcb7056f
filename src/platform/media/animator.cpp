// Animator evaluation: one transition at most per layer and frame, events as their time passes.
#include "platform/media/animator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/value_field.h"

namespace cm {

// The table is a function-local static, built at the first call and returned by reference, so the
// reference stays good until the program ends. An enum value has a word only if it has a row here;
// the two tables below work the same way.
const std::vector<std::pair<AnimatorParameterType, const char*>>& EnumNames<AnimatorParameterType>::list() {
  static const std::vector<std::pair<AnimatorParameterType, const char*>> names{
      {AnimatorParameterType::Bool, "bool"},
      {AnimatorParameterType::Float, "float"},
      {AnimatorParameterType::Int, "int"},
      {AnimatorParameterType::Trigger, "trigger"}};
  return names;
}

const std::vector<std::pair<AnimatorConditionMode, const char*>>& EnumNames<AnimatorConditionMode>::list() {
  static const std::vector<std::pair<AnimatorConditionMode, const char*>> names{
      {AnimatorConditionMode::If, "If"},           {AnimatorConditionMode::IfNot, "IfNot"},
      {AnimatorConditionMode::Greater, "Greater"}, {AnimatorConditionMode::Less, "Less"},
      {AnimatorConditionMode::Equals, "Equals"},   {AnimatorConditionMode::NotEqual, "NotEqual"}};
  return names;
}

const std::vector<std::pair<AnimatorUpdateMode, const char*>>& EnumNames<AnimatorUpdateMode>::list() {
  static const std::vector<std::pair<AnimatorUpdateMode, const char*>> names{
      {AnimatorUpdateMode::Normal, "Normal"}, {AnimatorUpdateMode::UnscaledTime, "UnscaledTime"}};
  return names;
}

// The strings are the field names handed to the list and need not match the members: "default" is
// a C++ keyword, so its member is called defaultValue.
void AnimatorParameterDef::DescribeRecord(FieldList<AnimatorParameterDef>& f) {
  f.field("name", &AnimatorParameterDef::name)
      .field("type", &AnimatorParameterDef::type)
      .field("default", &AnimatorParameterDef::defaultValue);
}

void AnimatorCondition::DescribeRecord(FieldList<AnimatorCondition>& f) {
  f.field("parameter", &AnimatorCondition::parameter)
      .field("mode", &AnimatorCondition::mode)
      .field("threshold", &AnimatorCondition::threshold);
}

void AnimationEventDef::DescribeRecord(FieldList<AnimationEventDef>& f) {
  f.field("time", &AnimationEventDef::time)
      .field("operation", &AnimationEventDef::operation)
      .field("argument", &AnimationEventDef::argument);
}

void AnimatorStateDef::DescribeRecord(FieldList<AnimatorStateDef>& f) {
  f.field("name", &AnimatorStateDef::name)
      .field("length", &AnimatorStateDef::length)
      .field("loop", &AnimatorStateDef::loop)
      .field("speed", &AnimatorStateDef::speed)
      .field("events", &AnimatorStateDef::events);
}

void AnimatorTransitionDef::DescribeRecord(FieldList<AnimatorTransitionDef>& f) {
  f.field("from", &AnimatorTransitionDef::from)
      .field("to", &AnimatorTransitionDef::to)
      .field("conditions", &AnimatorTransitionDef::conditions)
      .field("exitTime", &AnimatorTransitionDef::exitTime)
      .field("duration", &AnimatorTransitionDef::duration);
}

void AnimatorLayerDef::DescribeRecord(FieldList<AnimatorLayerDef>& f) {
  f.field("name", &AnimatorLayerDef::name)
      .field("weight", &AnimatorLayerDef::weight)
      .field("defaultState", &AnimatorLayerDef::defaultState)
      .field("states", &AnimatorLayerDef::states)
      .field("transitions", &AnimatorLayerDef::transitions);
}

void AnimatorController::DescribeRecord(FieldList<AnimatorController>& f) {
  f.field("parameters", &AnimatorController::parameters).field("layers", &AnimatorController::layers);
}

namespace {

// The pointer leads into c.parameters and is good only while that vector stays unchanged.
const AnimatorParameterDef* FindParameter(const AnimatorController& c, std::string_view name) {
  for (const auto& p : c.parameters)
    if (p.name == name) return &p;
  return nullptr;
}

int FindState(const AnimatorLayerDef& layer, std::string_view name) {
  for (std::size_t i = 0; i < layer.states.size(); ++i)
    if (layer.states[i].name == name) return static_cast<int>(i);
  return -1;
}

// Bools and triggers are both kept as 0 or 1; a trigger differs only in that step() clears it once
// a transition has used it.
bool IsSwitch(AnimatorParameterType t) {
  return t == AnimatorParameterType::Bool || t == AnimatorParameterType::Trigger;
}

// Equality is for Int alone because conditionsHold() compares whole numbers: a Float of 2.9 would
// count as equal to 2.
bool ModeFits(AnimatorConditionMode mode, AnimatorParameterType type) {
  switch (mode) {
    case AnimatorConditionMode::If:
    case AnimatorConditionMode::IfNot:
      return IsSwitch(type);
    case AnimatorConditionMode::Greater:
    case AnimatorConditionMode::Less:
      return !IsSwitch(type);
    case AnimatorConditionMode::Equals:
    case AnimatorConditionMode::NotEqual:
      return type == AnimatorParameterType::Int;
  }
  return false;
}

// Parameters of all types live in one float. A Bool gives 1 or 0, a default of 2.7 on an Int gives
// 2, and a missing default gives 0.
float DefaultNumber(const AnimatorParameterDef& p) {
  if (auto* b = std::get_if<bool>(&p.defaultValue)) return *b ? 1.0f : 0.0f;
  if (auto* i = std::get_if<int>(&p.defaultValue)) return static_cast<float>(*i);
  if (auto* f = std::get_if<float>(&p.defaultValue))
    return p.type == AnimatorParameterType::Int ? std::trunc(*f) : *f;
  return 0.0f;
}

}  // namespace

// Throws FieldError at the first fault, so a controller that passes has unique parameter names,
// and state names unique within each layer. setController() does not call it, so bind(),
// conditionsHold() and step() still handle names that are not found.
void ValidateController(const AnimatorController& c) {
  std::set<std::string, std::less<>> seen;
  for (const auto& p : c.parameters) {
    if (p.name.empty()) throw FieldError("a parameter has no name");
    if (!seen.insert(p.name).second) throw FieldError("parameter '" + p.name + "' is listed twice");
    const bool none = std::holds_alternative<std::monostate>(p.defaultValue);
    const bool isBool = std::holds_alternative<bool>(p.defaultValue);
    const bool isNumber =
        std::holds_alternative<int>(p.defaultValue) || std::holds_alternative<float>(p.defaultValue);
    // A default left out fits every type. Int and Float take either kind of number, but a switch
    // takes only a real bool: 1 is refused where true is meant.
    if (!none && (IsSwitch(p.type) ? !isBool : !isNumber))
      throw FieldError("parameter '" + p.name + "': default does not fit its type");
  }
  for (const auto& layer : c.layers) {
    const std::string where = "layer '" + layer.name + "': ";
    std::set<std::string, std::less<>> states;
    for (const auto& s : layer.states) {
      if (!states.insert(s.name).second) throw FieldError(where + "state '" + s.name + "' is listed twice");
      // Zero is allowed: normalizedTime() reports such a state as finished from the start.
      if (s.length < 0.0f) throw FieldError(where + "state '" + s.name + "' has a negative length");
    }
    // The default state may be left empty; bind() then starts in the first state when no state has
    // that name.
    if (!layer.defaultState.empty() && !states.count(layer.defaultState))
      throw FieldError(where + "no default state '" + layer.defaultState + "'");
    for (const auto& t : layer.transitions) {
      // As a source, "Any" stands for whatever state the layer is in. It has no such meaning as a
      // destination, which must be a listed state.
      if (t.from != "Any" && !states.count(t.from))
        throw FieldError(where + "transition from unknown state '" + t.from + "'");
      if (!states.count(t.to)) throw FieldError(where + "transition to unknown state '" + t.to + "'");
      for (const auto& cond : t.conditions) {
        const AnimatorParameterDef* p = FindParameter(c, cond.parameter);
        if (!p) throw FieldError(where + "condition on unknown parameter '" + cond.parameter + "'");
        if (!ModeFits(cond.mode, p->type))
          throw FieldError(where + "condition mode does not fit parameter '" + cond.parameter + "'");
      }
    }
  }
}

void Codec<AnimatorController>::Read(AnimatorController& out, const Json& v, LoadContext& context) {
  // A pooled copy's controller read again is the one it has: nothing to build or check.
  if (detail::Holds(out, v)) return;
  // Read into a local and moved over only after the check, so a controller that throws leaves the
  // old one in place.
  AnimatorController read;
  ReadRecord(&read, RecordFields<AnimatorController>(), v, context);
  ValidateController(read);
  out = std::move(read);
}

void Animator::Describe(TypeBuilder<Animator>& t) {
  t.field("controller", &Animator::controller)
      .field("updateMode", &Animator::updateMode)
      .field("speed", &Animator::speed)
      .operation("SetTrigger", &Animator::setTriggerOperation)
      .operation("ResetTrigger", &Animator::resetTriggerOperation)
      .operation("Play", &Animator::playOperation);
}

// An event handler may call this while step() holds references into the controller and its layers,
// and replacing them there would leave those dangling. The new one is parked until animate() has
// finished all layers; a second call before then replaces the parked one.
void Animator::setController(AnimatorController c) {
  if (evaluating_) {
    pendingController_ = std::move(c);
    return;
  }
  controller = std::move(c);
  // Without this bind() would return at once and keep values and state indices sized for the old
  // controller. Rebinding puts parameters back to their defaults and restarts the layers.
  bound_ = false;
  bind();
}

// Builds the running values from the definition at first use, so parameters can be set before the
// first frame. It is const because the getters call it too.
void Animator::bind() const {
  if (bound_) return;
  bound_ = true;
  parameters_.assign(controller.parameters.size(), {});
  for (std::size_t i = 0; i < parameters_.size(); ++i)
    parameters_[i].number = DefaultNumber(controller.parameters[i]);
  layers_.assign(controller.layers.size(), {});
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    const auto& def = controller.layers[i];
    layers_[i].weight = def.weight;
    // -1 marks a layer without states, which step() and the state getters check before indexing. A
    // default name that is not found becomes state 0.
    layers_[i].state = def.states.empty() ? -1 : std::max(0, FindState(def, def.defaultState));
  }
}

// The index fits both controller.parameters and parameters_, which bind() gives the same length
// and order. It is -1 for an unknown name.
int Animator::parameterIndex(std::string_view name) const {
  bind();
  for (std::size_t i = 0; i < controller.parameters.size(); ++i)
    if (controller.parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

// The way in for the setters: a wrong name or kind is logged and gives null, so the set does
// nothing. The getters skip it and quietly answer false or 0.
Animator::Parameter* Animator::parameterFor(std::string_view name, bool wantsNumber, const char* what) {
  const int index = parameterIndex(name);
  if (index < 0) {
    Log::Write("Animator on " + object().path() + ": no parameter '" + std::string(name) + "'");
    return nullptr;
  }
  const AnimatorParameterType type = controller.parameters[static_cast<std::size_t>(index)].type;
  // Equal means a mismatch: a number was wanted from a switch, or a switch from a number. Int and
  // Float are not told apart, so setFloat() can put 2.5 into an Int; Equals and getInteger() cut
  // it to 2, while Greater and Less see 2.5.
  if (IsSwitch(type) == wantsNumber) {
    Log::Write("Animator on " + object().path() + ": parameter '" + std::string(name) + "' is not a " + what);
    return nullptr;
  }
  return &parameters_[static_cast<std::size_t>(index)];
}

void Animator::setBool(std::string_view name, bool value) {
  if (auto* p = parameterFor(name, false, "bool")) p->number = value ? 1.0f : 0.0f;
}

void Animator::setFloat(std::string_view name, float value) {
  // NaN and infinity become 0, since casting them to int later, in getInteger() or an Equals
  // condition, would be undefined.
  if (auto* p = parameterFor(name, true, "number")) p->number = std::isfinite(value) ? value : 0.0f;
}

void Animator::setInteger(std::string_view name, int value) {
  // A float holds whole numbers exactly only up to 16,777,216; larger ones may be rounded.
  if (auto* p = parameterFor(name, true, "number")) p->number = static_cast<float>(value);
}

// A trigger stays set over any number of frames until a transition that names it is chosen or
// resetTrigger() clears it.
void Animator::setTrigger(std::string_view name) { setBool(name, true); }
void Animator::resetTrigger(std::string_view name) { setBool(name, false); }

bool Animator::getBool(std::string_view name) const {
  const int i = parameterIndex(name);
  return i >= 0 && parameters_[static_cast<std::size_t>(i)].number != 0.0f;
}

float Animator::getFloat(std::string_view name) const {
  const int i = parameterIndex(name);
  return i >= 0 ? parameters_[static_cast<std::size_t>(i)].number : 0.0f;
}

// Cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
int Animator::getInteger(std::string_view name) const { return static_cast<int>(getFloat(name)); }

bool Animator::hasParameter(std::string_view name) const { return parameterIndex(name) >= 0; }

void Animator::setLayerWeight(int layer, float weight) {
  bind();
  if (layer >= 0 && layer < layerCount())
    layers_[static_cast<std::size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

float Animator::layerWeight(int layer) const {
  bind();
  return layer >= 0 && layer < layerCount() ? layers_[static_cast<std::size_t>(layer)].weight : 0.0f;
}

// During a transition this is still the state being left. The reference points into the
// controller, so copy the name if it must outlive a change of controller.
const std::string& Animator::currentStateName(int layer) const {
  static const std::string none;
  bind();
  if (layer < 0 || layer >= layerCount()) return none;
  const Layer& l = layers_[static_cast<std::size_t>(layer)];
  if (l.state < 0) return none;
  return controller.layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(l.state)].name;
}

bool Animator::isInState(int layer, std::string_view name) const {
  // A missing layer reports an empty name, so without the first test an empty query would match
  // it.
  return !name.empty() && currentStateName(layer) == name;
}

bool Animator::isInTransition(int layer) const {
  bind();
  return layer >= 0 && layer < layerCount() && layers_[static_cast<std::size_t>(layer)].transition >= 0;
}

float Animator::normalizedTime(int layer) const {
  bind();
  if (layer < 0 || layer >= layerCount()) return 0.0f;
  const Layer& l = layers_[static_cast<std::size_t>(layer)];
  if (l.state < 0) return 0.0f;
  const float length =
      controller.layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(l.state)].length;
  // The time is not wrapped for loops: 5 seconds into a loop of length 2 gives 2.5. A state
  // without length counts as finished, so an exit time above 1 is never reached there.
  return length > 0.0f ? l.time / length : 1.0f;
}

// Starts the state from time 0 even when it is already the current one, and drops a running
// transition without finishing it.
void Animator::play(std::string_view state, int layer) {
  bind();
  if (layer < 0 || layer >= layerCount()) return;
  const int index = FindState(controller.layers[static_cast<std::size_t>(layer)], state);
  if (index < 0) {
    Log::Write("Animator on " + object().path() + ": no state '" + std::string(state) + "'");
    return;
  }
  enter(layer, index);
}

void Animator::enter(int layerIndex, int state) {
  Layer& l = layers_[static_cast<std::size_t>(layerIndex)];
  l.state = state;
  l.time = 0.0f;
  // Makes the next advance() include events placed at time 0.
  l.fresh = true;
  l.transition = -1;
  l.next = -1;
}

// All conditions must hold; an empty list holds, which leaves the transition to its exit time
// alone. Triggers are only read here, so a transition that fails on another condition does not use
// them up.
bool Animator::conditionsHold(const AnimatorTransitionDef& t) const {
  for (const auto& c : t.conditions) {
    const int index = parameterIndex(c.parameter);
    if (index < 0) return false;
    const float v = parameters_[static_cast<std::size_t>(index)].number;
    bool holds = false;
    switch (c.mode) {
      case AnimatorConditionMode::If:
        holds = v != 0.0f;
        break;
      case AnimatorConditionMode::IfNot:
        holds = v == 0.0f;
        break;
      case AnimatorConditionMode::Greater:
        holds = v > c.threshold;
        break;
      case AnimatorConditionMode::Less:
        holds = v < c.threshold;
        break;
      case AnimatorConditionMode::Equals:
        // The value is cut and the threshold rounded: a threshold of 2.6 matches the value 3.
        holds = static_cast<int>(v) == static_cast<int>(std::round(c.threshold));
        break;
      case AnimatorConditionMode::NotEqual:
        holds = static_cast<int>(v) != static_cast<int>(std::round(c.threshold));
        break;
    }
    if (!holds) return false;
  }
  return true;
}

// Gives the index of the first transition that fits, or -1, so list order is priority within each
// pass. The layer must have a current state, which step() checks first.
int Animator::chooseTransition(int layerIndex) const {
  const auto& def = controller.layers[static_cast<std::size_t>(layerIndex)];
  const Layer& l = layers_[static_cast<std::size_t>(layerIndex)];
  const std::string& current = def.states[static_cast<std::size_t>(l.state)].name;
  const float normalized = normalizedTime(layerIndex);
  auto fits = [&](const AnimatorTransitionDef& t) {
    // A negative exit time means no waiting. An exit time of 0.5 on a state of length 2 holds the
    // transition back until second 1; after that it stays open, also in later loops.
    if (t.exitTime >= 0.0f && normalized < t.exitTime) return false;
    return conditionsHold(t);
  };
  // Transitions from any state come first, as they usually interrupt.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < def.transitions.size(); ++i) {
      const auto& t = def.transitions[i];
      const bool fromAny = t.from == "Any";
      // The first pass takes only "Any" transitions and skips those into the current state, which
      // would otherwise restart it every frame while their conditions hold. The second takes those
      // naming the current state, where a transition back to itself is allowed.
      if (pass == 0 ? (!fromAny || t.to == current) : (fromAny || t.from != current)) continue;
      if (fits(t)) return static_cast<int>(i);
    }
  }
  return -1;
}

// Moves one state's clock and sends the events in the span just passed, its start excluded and its
// end included, so neighbouring frames do not send an event twice. Time and fresh are references
// so that step() can run both sides of a transition through it.
void Animator::advance(const AnimatorStateDef& state, float& time, bool& fresh, float dt) {
  // Starting below zero puts an event at time 0 inside the first span; starting at 0 would leave
  // it out.
  const float from = fresh ? -1.0f : time;
  fresh = false;
  time += dt * state.speed;
  const float to = time;
  for (const auto& e : state.events) {
    int fires = 0;
    if (state.loop && state.length > 0.0f) {
      // Every pass of a loop crosses the event once; a huge step still fires a bounded number.
      const float first = std::max(0.0f, std::floor((from - e.time) / state.length) + 1.0f);
      // With length 2, an event at 0.5 and a step from 2.4 to 4.6, first is 1: the event fires at
      // 2.5 and 4.5, and 6.5 lies beyond the step. Crossings past the eighth in one step are
      // dropped, as the clock has already moved on.
      for (float k = first; k * state.length + e.time <= to && fires < 8; k += 1.0f, ++fires)
        object().sendMessage(e.operation, e.argument);
    } else if (from < e.time && e.time <= to) {
      // The clock runs on past the end of a state that does not loop, so its events are passed
      // once per entry.
      object().sendMessage(e.operation, e.argument);
    }
  }
}

// While a transition runs, both states advance and send events and no other transition is
// considered; only play() or a new controller cuts it short.
void Animator::step(int layerIndex, float dt) {
  const auto& def = controller.layers[static_cast<std::size_t>(layerIndex)];
  Layer& l = layers_[static_cast<std::size_t>(layerIndex)];
  if (l.state < 0) return;
  if (l.transition >= 0) {
    advance(def.states[static_cast<std::size_t>(l.state)], l.time, l.fresh, dt);
    advance(def.states[static_cast<std::size_t>(l.next)], l.nextTime, l.nextFresh, dt);
    l.transitionElapsed += dt;
    if (l.transitionElapsed >= def.transitions[static_cast<std::size_t>(l.transition)].duration) {
      l.state = l.next;
      // The new state keeps the time it gathered during the transition instead of starting over.
      // Its own transitions are first looked at in the next frame.
      l.time = l.nextTime;
      l.fresh = l.nextFresh;
      l.transition = -1;
      l.next = -1;
    }
    return;
  }
  // Comes before the choice so that exit times are judged by this frame's time and events due now
  // are sent before the state is left.
  advance(def.states[static_cast<std::size_t>(l.state)], l.time, l.fresh, dt);
  const int chosen = chooseTransition(layerIndex);
  if (chosen < 0) return;
  const auto& t = def.transitions[static_cast<std::size_t>(chosen)];
  // One set trigger starts one transition. Parameters are shared by all layers, so a layer stepped
  // later in the same frame already finds it cleared.
  for (const auto& c : t.conditions) {
    const int p = parameterIndex(c.parameter);
    if (p >= 0 && controller.parameters[static_cast<std::size_t>(p)].type == AnimatorParameterType::Trigger)
      parameters_[static_cast<std::size_t>(p)].number = 0.0f;
  }
  const int destination = FindState(def, t.to);
  if (destination < 0) return;
  // Without a duration the switch is immediate; events at time 0 of the new state are sent by the
  // next frame's advance().
  if (t.duration <= 0.0f) {
    enter(layerIndex, destination);
    return;
  }
  // The old state stays current and keeps its clock until the duration has passed; the next-fields
  // hold the new one's progress meanwhile.
  l.transition = chosen;
  l.transitionElapsed = 0.0f;
  l.next = destination;
  l.nextTime = 0.0f;
  l.nextFresh = true;
}

void Animator::animate() {
  bind();
  const GameTime& time = engine().time();
  const float dt =
      (updateMode == AnimatorUpdateMode::UnscaledTime ? time.unscaledDeltaTime : time.deltaTime) * speed;
  // Covers the event handlers that run inside step(), so that a setController() from one of them
  // is parked.
  evaluating_ = true;
  for (int i = 0; i < layerCount(); ++i) step(i, dt);
  evaluating_ = false;
  if (pendingController_) {
    // Taken out and cleared first, and with evaluating_ already false, so setController() applies
    // it now instead of parking it again. Its states first advance in the next frame.
    AnimatorController next = std::move(*pendingController_);
    pendingController_.reset();
    setController(std::move(next));
  }
}

}  // namespace cm
