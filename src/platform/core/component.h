// Base of every behaviour attached to a scene object: lifecycle hooks, scheduling by name, messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/ref.h"
#include "platform/core/value.h"

namespace cm {

class SceneObject;
class Engine;
struct ComponentType;
class Collider;
struct Collision;

// Which per-frame hooks a component wants; a component that wants none costs nothing per frame.
enum Tick : unsigned {
  TickNone = 0,
  TickUpdate = 1u << 0,
  TickLateUpdate = 1u << 1,
  TickFixedUpdate = 1u << 2,
  TickGui = 1u << 3,
  TickAnimate = 1u << 4,  // engine animators, after scheduled calls
};

class Component : public Identified {
 public:
  Component() = default;
  ~Component() override = default;

  [[nodiscard]] SceneObject& object() const { return *object_; }
  [[nodiscard]] Engine& engine() const;
  [[nodiscard]] const ComponentType* type() const { return type_; }
  [[nodiscard]] std::string typeName() const;
  // This component's own class as a dense id (type_slot.h): what lookups by type compare.
  [[nodiscard]] std::uint32_t typeSlot() const { return typeSlot_ ? typeSlot_ : learnTypeSlot(); }

  [[nodiscard]] bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  [[nodiscard]] bool isActiveAndEnabled() const;
  [[nodiscard]] bool started() const { return started_; }
  [[nodiscard]] unsigned ticks() const { return ticks_; }
  // Marked for removal at the end of the frame; hooks and callbacks no longer reach it.
  [[nodiscard]] bool destroyed() const { return destroyed_; }

  // Hooks, called by the engine.
  virtual void awake() {}  // once, when the object is first active after creation
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void start() {}  // once, before the first update
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void fixedUpdate() {}
  virtual void animate() {}
  virtual void onGui() {}
  virtual void onDestroy() {}
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onTriggerStay(Collider& /*other*/) {}
  virtual void onTriggerExit(Collider& /*other*/) {}
  virtual void onCollisionEnter(const Collision& /*collision*/) {}
  virtual void onCollisionExit(const Collision& /*collision*/) {}

  // Scheduling by name. Delays count game time; a call on a removed component never runs.
  // invoke(name, ...) runs the bound operation of that name on this component.
  void invoke(const std::string& operation, float delay);
  void invokeRepeating(const std::string& operation, float delay, float interval);
  void schedule(const std::string& name, float delay, std::function<void()> action);
  void scheduleRepeating(const std::string& name, float delay, float interval, std::function<void()> action);
  void cancelInvoke(const std::string& name);
  void cancelAllInvokes();
  [[nodiscard]] bool isInvoking(const std::string& name) const;

  // Runs this component's bound operation by name; false when there is none, the argument does not fit or
  // it threw (logged by the hook guard).
  bool callOperation(std::string_view operation, const Value& argument = {});

 protected:
  // Called from a constructor: which per-frame hooks to run.
  void wantTicks(unsigned ticks) { ticks_ = ticks; }

 private:
  friend class SceneObject;
  friend class Engine;
  friend class SceneBuilder;

  std::uint32_t learnTypeSlot() const;

  SceneObject* object_ = nullptr;
  const ComponentType* type_ = nullptr;
  mutable std::uint32_t typeSlot_ = 0;  // 0 until first asked
  unsigned ticks_ = TickNone;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
  bool destroyed_ = false;
};

}  // namespace cm
