// Component state changes and name-based scheduling.
#include "platform/core/component.h"

#include <typeinfo>

#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/core/hook_guard.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/type_slot.h"

namespace cm {

// Carries out a component's enable and disable transitions, passes named timed calls to the
// engine's scheduler, and runs bound operations by name. The scheduling methods turn a relative
// delay into an absolute game time and hand over the component itself with the name, which
// cancelling and querying use again. They reach the engine through the owning object, so the
// component must be attached first.
Engine& Component::engine() const { return object_->engine(); }

// Without a registered type this falls back to the implementation's own class name, which may be
// mangled.
std::string Component::typeName() const { return type_ ? type_->name : std::string(typeid(*this).name()); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Raised before the checks below, so enabling a component on an inactive object still marks
  // starts as due.
  if (enabled && object_) object_->engine_->startsDue_ = true;
  if (!object_ || !object_->live_ || destroyed_ || !object_->activeInHierarchy()) return;
  if (enabled) {
    if (!enabledCalled_) {
      // Set before the hook runs, so an onEnable that disables its own component still gets the
      // matching onDisable.
      enabledCalled_ = true;
      Guarded(*this, "onEnable", [this] { onEnable(); });
    }
  } else if (enabledCalled_) {
    enabledCalled_ = false;
    Guarded(*this, "onDisable", [this] { onDisable(); });
  }
}

// Must not be first asked from a base constructor: typeid(*this) would name the base class there,
// and that slot would be cached.
std::uint32_t Component::learnTypeSlot() const {
  typeSlot_ = detail::SlotOf(TypeFamily::Component, typeid(*this));
  return typeSlot_;
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

void Component::invoke(const std::string& operation, float delay) {
  Engine& e = engine();
  // A negative delay counts as zero: at time 10, a delay of -2 is due at 10. The interval of -1
  // sets a single call apart from a repeating one, whose interval is clamped to 0 or more.
  e.scheduler().addOperation(*this, operation, e.time().time + static_cast<double>(std::max(0.0f, delay)),
                             -1.0f);
}

void Component::invokeRepeating(const std::string& operation, float delay, float interval) {
  Engine& e = engine();
  e.scheduler().addOperation(*this, operation, e.time().time + static_cast<double>(std::max(0.0f, delay)),
                             std::max(0.0f, interval));
}

void Component::schedule(const std::string& name, float delay, std::function<void()> action) {
  Engine& e = engine();
  e.scheduler().add(*this, name, e.time().time + static_cast<double>(std::max(0.0f, delay)), -1.0f,
                    std::move(action));
}

void Component::scheduleRepeating(const std::string& name, float delay, float interval,
                                  std::function<void()> action) {
  Engine& e = engine();
  e.scheduler().add(*this, name, e.time().time + static_cast<double>(std::max(0.0f, delay)),
                    std::max(0.0f, interval), std::move(action));
}

void Component::cancelInvoke(const std::string& name) { engine().scheduler().cancel(*this, name); }

void Component::cancelAllInvokes() { engine().scheduler().cancelAll(*this); }

bool Component::isInvoking(const std::string& name) const {
  return engine().scheduler().pending(*this, name);
}

bool Component::callOperation(std::string_view operation, const Value& argument) {
  const OperationInfo* op = type_ ? type_->operation(operation) : nullptr;
  if (!op) {
    Log::Write("No operation '" + std::string(operation) + "' on " + typeName() + " of " + object_->path());
    return false;
  }
  // Button presses, animation events, messages and host calls all arrive here.
  bool fits = true;
  // fits is kept apart from the guard's result, so an operation that threw is not also logged as
  // an argument mismatch.
  if (!Guarded(*this, "operation", operation, [&] { fits = op->call(*this, argument); })) return false;
  if (!fits) {
    Log::Write("Operation '" + std::string(operation) + "' on " + typeName() + " of " + object_->path() +
               " takes " + ArgumentKindName(op->argument) + ", not " + DescribeValue(argument));
    return false;
  }
  return true;
}

}  // namespace cm
