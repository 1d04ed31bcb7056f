// The frame loop, object bookkeeping and deferred removal.
#include "platform/core/engine.h"

#include <algorithm>

#include "platform/core/component_registry.h"
#include "platform/core/hook_guard.h"
#include "platform/core/log.h"

namespace cm {
namespace {
// Drives the game one frame at a time and owns the scene objects, held in creation order in
// objects_. frame() advances the clock, then runs input, host messages, starts, fixed steps,
// updates, scheduled calls and the GUI pass, and ends with queued removals and a pending scene
// switch. New components enter through registerComponent, which queues their start and files them
// by tick kind. destroy() just queues, so hooks can call it in mid-pass; the removal itself comes
// later. The passes hold Refs and recheck them, since a hook may add or remove components.
Engine* current = nullptr;
// With a fixed step of 0.02 s this allows 1.28 s of game time in one frame before runFixedSteps
// drops the rest.
constexpr int maxFixedStepsPerFrame = 64;
}  // namespace

// Engines can nest: the initializer saves the engine that was current before the body replaces it,
// and the destructor hands the role back.
Engine::Engine(std::uint64_t seed)
    : random_(seed), registry_(&ComponentRegistry::Global()), previous_(current) {
  current = this;
}

Engine::~Engine() {
  // Tear down in reverse creation order with the usual hooks, so components may still look around.
  std::vector<SceneObject*> roots;
  // The roots are collected first because removeNow erases from objects_, which would break a loop
  // over it.
  for (auto& o : objects_)
    if (!o->parent_) roots.push_back(o.get());
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) removeNow(**it);
  parked_.clear();  // their hooks ran when they were parked
  objects_.clear();
  // The systems must outlive the teardown above, as removeNow calls objectRemoved on each of them.
  systems_.clear();
  systemLookups_.clear();
  if (current == this) current = previous_;
}

Engine* Engine::Current() { return current; }

SceneObject& Engine::createObject(std::string name, SceneObject* parent) {
  auto object = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject& ref = *object;
  if (parent) {
    ref.parent_ = parent;
    parent->children_.push_back(&ref);
  }
  adopt(std::move(object));
  ref.live_ = true;
  return ref;
}

void Engine::adopt(std::unique_ptr<SceneObject> object) { objects_.push_back(std::move(object)); }

void Engine::goLive(SceneObject& object) {
  object.live_ = true;
  for (auto& c : object.components_) registerComponent(*c);
}

// Bit i of the tick flags selects ticking_[i], so TickLateUpdate (1 << 1) lands in list 1. The
// flags are read here, which is why a component has to set them in its constructor.
void Engine::registerComponent(Component& component) {
  unstarted_.emplace_back(&component);
  startsDue_ = true;
  const unsigned ticks = component.ticks_;
  for (int i = 0; i < 5; ++i)
    if (ticks & (1u << i)) ticking_[i].emplace_back(&component);
}

// A delay counts game time: asked at 12.0 with a delay of 2.5, the object falls due at 14.5, and
// later still in real time if the game is paused. Until then it is not marked as pending. Zero or
// a negative delay queues it for the end of this frame, and a repeated request is ignored.
void Engine::destroy(SceneObject& object, float delay) {
  if (delay > 0.0f) {
    timedRemovals_.push_back({Ref<SceneObject>(&object), time_.time + static_cast<double>(delay)});
    return;
  }
  if (object.pendingRemoval_) return;
  object.pendingRemoval_ = true;
  removals_.emplace_back(&object);
}

// The flag takes effect at once, while the component's memory and its closing hooks wait for
// processRemovals.
void Engine::destroy(Component& component) {
  if (component.destroyed_) return;
  component.destroyed_ = true;
  componentRemovals_.emplace_back(&component);
}

SceneObject* Engine::instantiate(const TemplateRef& templateRef, const glm::vec3& position,
                                 const glm::quat& rotation, SceneObject* parent) {
  return copyTemplate(templateRef, parent, &position, &rotation);
}

SceneObject* Engine::instantiate(const TemplateRef& templateRef, SceneObject* parent) {
  return copyTemplate(templateRef, parent, nullptr, nullptr);
}

// Null when the reference holds no template data or there is no scene service, so callers must
// check the result; PoliceArrest, for one, loses the mission at once in that case.
SceneObject* Engine::copyTemplate(const TemplateRef& templateRef, SceneObject* parent,
                                  const glm::vec3* position, const glm::quat* rotation) {
  const TemplateData* data = templateRef.data();
  if (!data) return nullptr;
  if (!sceneService_) {
    Log::Write("Cannot copy template " + data->id + ": no scene system");
    return nullptr;
  }
  return sceneService_->instantiate(*data, parent, position, rotation);
}

// Inactive objects are passed over, so take a reference before hiding something that must be shown
// again. Among equal names the earliest in objects_ wins.
SceneObject* Engine::find(std::string_view nameOrPath) const {
  if (nameOrPath.find('/') != std::string_view::npos) return findByPath(nameOrPath, false);
  for (auto& o : objects_)
    if (o->name_ == nameOrPath && o->activeInHierarchy()) return o.get();
  return nullptr;
}

SceneObject* Engine::findWithTag(std::string_view tag) const {
  for (auto& o : objects_)
    if (o->tag_ == tag && o->activeInHierarchy()) return o.get();
  return nullptr;
}

std::vector<SceneObject*> Engine::findAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (auto& o : objects_)
    if (o->tag_ == tag && o->activeInHierarchy()) out.push_back(o.get());
  return out;
}

int Engine::countWithTag(std::string_view tag) const {
  int count = 0;
  for (auto& o : objects_)
    if (o->tag_ == tag && o->activeInHierarchy()) ++count;
  return count;
}

std::vector<SceneObject*> Engine::allObjects() const {
  std::vector<SceneObject*> out;
  out.reserve(objects_.size());
  for (auto& o : objects_) out.push_back(o.get());
  return out;
}

// For "/Canvas/HUD" the leading slash is dropped, "Canvas" is matched against root objects and
// "HUD" is left to findChild. When several roots share the name, the search moves on until one
// yields a match.
SceneObject* Engine::findByPath(std::string_view path, bool includeInactive) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const auto slash = path.find('/');
  const std::string_view rootName = path.substr(0, slash);
  for (auto& o : objects_) {
    if (o->parent_ || o->name_ != rootName) continue;
    SceneObject* found = slash == std::string_view::npos ? o.get() : o->findChild(path.substr(slash + 1));
    if (found && (includeInactive || found->activeInHierarchy())) return found;
  }
  return nullptr;
}

void Engine::frame(float realDeltaTime) {
  Engine* outer = current;
  current = this;
  // A long stall is cut to maximumDeltaTime, and both clocks advance by the cut value, so even
  // unscaledTime can fall behind real time.
  float dt = std::clamp(realDeltaTime, 0.0f, time_.maximumDeltaTime);
  time_.unscaledDeltaTime = dt;
  time_.unscaledTime += static_cast<double>(dt);
  time_.deltaTime = dt * time_.timeScale;
  time_.time += static_cast<double>(time_.deltaTime);
  // The first frame seeds the average; after that a fifth of each new value is blended in: 0.020
  // followed by 0.040 gives 0.016 + 0.008 = 0.024.
  time_.smoothDeltaTime =
      time_.frameCount == 0 ? time_.deltaTime : time_.smoothDeltaTime * 0.8f + time_.deltaTime * 0.2f;

  scheduler_.beginFrame();
  // 1. Input and what it triggers (button handlers run here).
  for (auto& s : systems_) s->processInput(*this);
  // 2. What the host sent since the last frame, delivered on the main loop.
  host_.update(static_cast<double>(dt));
  for (auto& message : host_.takeInbound()) {
    // Checked one by one: an earlier message may have removed the receiver.
    if (Component* receiver = host_.admit(message);
        receiver && !receiver->callOperation(message.method, message.payload))
      Log::Write("host message " + message.method + " was not taken by " + receiver->object().path());
  }
  runStarts();
  // 2. Physics steps in game time.
  runFixedSteps();
  // A second pass for components the physics steps created: runTick skips whatever has not
  // started, so they would otherwise miss this frame's update.
  runStarts();
  // 3. Updates, scheduled calls, animation, after-update.
  runTick(TickUpdate);
  scheduler_.runDue(time_.time);
  runTick(TickAnimate);
  runTick(TickLateUpdate);
  // 4. GUI pass and systems that look at the finished frame.
  runTick(TickGui);
  for (auto& s : systems_) s->afterFrame(*this);
  // 5. Deferred removals, then a pending scene switch.
  processRemovals();
  if (sceneService_) sceneService_->applyPendingSwitch();
  // 6. Input that "went down" lasts one frame.
  input_.endFrame();
  ++time_.frameCount;
  if (time_.frameCount % 64 == 0) compactTickLists();
  // With no outer engine this one stays current between frames.
  current = outer ? outer : this;
}

void Engine::runStarts() {
  // Nothing registered, activated or enabled since the last pass: whoever waits still cannot start.
  if (!startsDue_) return;
  // Cleared before the hooks run, so a component registered by a start hook sets it again and the
  // next pass is not skipped.
  startsDue_ = false;
  // In place, so a frame allocates nothing. Starts may create components; those wait for the next pass.
  const std::size_t count = unstarted_.size();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // A copy, not a reference: start() may append to unstarted_ and move its storage.
    const Ref<Component> ref = unstarted_[i];
    Component* c = ref.get();
    if (!c || c->started_ || c->destroyed_) continue;
    if (!c->object_->pendingRemoval_ && c->isActiveAndEnabled()) {
      // Set before the call, so a start that fails is not tried again.
      c->started_ = true;
      Guarded(*c, "start", [c] { c->start(); });
    } else {
      unstarted_[kept++] = ref;
    }
  }
  // Closes the gap between the entries still waiting and those that joined during the pass. With 5
  // entries, 2 still waiting and 1 added, the sixth moves to index 2 and the size becomes 2 + (6 -
  // 5) = 3.
  const auto joined = static_cast<std::ptrdiff_t>(count);
  std::move(unstarted_.begin() + joined, unstarted_.end(),
            unstarted_.begin() + static_cast<std::ptrdiff_t>(kept));
  unstarted_.resize(kept + (unstarted_.size() - count));
}

void Engine::runFixedSteps() {
  fixedAccumulator_ += static_cast<double>(time_.deltaTime);
  const double step = std::max(1e-7, static_cast<double>(time_.fixedDeltaTime));
  int steps = 0;
  while (fixedAccumulator_ + 1e-9 >= step && steps < maxFixedStepsPerFrame) {
    time_.inFixedStep = true;
    runTick(TickFixedUpdate);
    for (auto& s : systems_) s->fixedStep(*this, time_.fixedDeltaTime);
    time_.inFixedStep = false;
    fixedAccumulator_ -= step;
    ++steps;
  }
  // At the cap the backlog is thrown away; carried over, it would make the following frames slow
  // as well.
  if (steps == maxFixedStepsPerFrame) fixedAccumulator_ = 0.0;
}

// tick must be exactly one flag, because the search for its list ends on an exact match.
void Engine::runTick(Tick tick) {
  int index = 0;
  while ((1u << index) != static_cast<unsigned>(tick)) ++index;
  auto& list = ticking_[index];
  // Components added during the pass join the next frame.
  const std::size_t count = list.size();
  // Indexed rather than iterated, since a hook that adds components can reallocate the list.
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = list[i].get();
    if (!c || !c->started_ || !c->isActiveAndEnabled()) continue;
    switch (tick) {
      case TickUpdate:
        Guarded(*c, "update", [c] { c->update(); });
        break;
      case TickLateUpdate:
        Guarded(*c, "lateUpdate", [c] { c->lateUpdate(); });
        break;
      case TickFixedUpdate:
        Guarded(*c, "fixedUpdate", [c] { c->fixedUpdate(); });
        break;
      case TickGui:
        Guarded(*c, "onGui", [c] { c->onGui(); });
        break;
      case TickAnimate:
        Guarded(*c, "animate", [c] { c->animate(); });
        break;
      default:
        break;
    }
  }
}

// Shifts entries, so it must not run during a tick pass; frame() calls it after the last one,
// every 64 frames.
void Engine::compactTickLists() {
  for (auto& list : ticking_) std::erase_if(list, [](const Ref<Component>& r) { return !r; });
}

void Engine::processRemovals() {
  // Due entries go through destroy() into removals_ and are handled further down in this same
  // call.
  for (auto& timed : timedRemovals_)
    if (SceneObject* o = timed.object.get(); o && timed.due <= time_.time) destroy(*o);
  std::erase_if(timedRemovals_, [&](const TimedRemoval& t) { return !t.object || t.due <= time_.time; });

  while (!componentRemovals_.empty()) {
    // The swap lets hooks queue more removals while this batch is walked; the outer loop repeats
    // until none are left.
    componentsRemoving_.swap(componentRemovals_);
    for (auto& ref : componentsRemoving_)
      if (Component* c = ref.get()) removeComponentNow(*c);
    componentsRemoving_.clear();
  }
  // Components that these objects' hooks destroy are queued after the loop above has finished, so
  // they stay flagged until the next frame's pass.
  while (!removals_.empty()) {
    removing_.swap(removals_);
    for (auto& ref : removing_) {
      SceneObject* o = ref.get();
      if (!o) continue;
      // The scene service may keep a root for reuse instead; children are not offered on their
      // own.
      if (!o->parent_ && sceneService_ && sceneService_->recycle(*o)) continue;
      removeNow(*o);
    }
    removing_.clear();
  }
}

namespace {
// Children before their parent, as a removal visits them.
template <class F>
void EachInHierarchy(SceneObject& root, const F& visit) {
  for (SceneObject* child : root.children()) EachInHierarchy(*child, visit);
  visit(root);
}
}  // namespace

// Retires a hierarchy without freeing it: its closing hooks run as for a removal, then its state
// is reset and ownership moves to parked_. The parent and child links stay, and unpark walks them
// to bring everything back.
void Engine::park(SceneObject& root) {
  EachInHierarchy(root, [](SceneObject& o) {
    // The whole tree is flagged before the first hook runs, so no hook sees part of it as still in
    // use.
    for (auto& c : o.components_) c->destroyed_ = true;
  });
  EachInHierarchy(root, [&](SceneObject& o) {
    for (auto& c : o.components_)
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        Guarded(*c, "onDisable", [&] { c->onDisable(); });
      }
    for (auto& c : o.components_)
      if (c->awoken_) Guarded(*c, "onDestroy", [&] { c->onDestroy(); });
  });
  EachInHierarchy(root, [](SceneObject& o) {
    o.renewIdentity();
    // Left set, this would make destroy() ignore the object after its next use.
    o.pendingRemoval_ = false;
    for (auto& c : o.components_) {
      c->renewIdentity();
      c->destroyed_ = false;
      // With these two cleared, unpark calls awake again and runStarts calls start again, as for a
      // new component.
      c->awoken_ = false;
      c->started_ = false;
    }
  });
  // Children keep their own active setting, so unpark has to switch on just the root.
  root.active_ = false;
  EachInHierarchy(root, [&](SceneObject& o) {
    const auto it = std::find_if(objects_.begin(), objects_.end(),
                                 [&](const std::unique_ptr<SceneObject>& p) { return p.get() == &o; });
    if (it == objects_.end()) return;
    parked_.push_back(std::move(*it));
    objects_.erase(it);
  });
}

void Engine::unpark(SceneObject& root, const glm::vec3& position, const glm::quat& rotation) {
  // Back at the end of creation order, parent before children, where a fresh copy would stand.
  const auto back = [&](SceneObject& o, const auto& self) -> void {
    const auto it = std::find_if(parked_.begin(), parked_.end(),
                                 [&](const std::unique_ptr<SceneObject>& p) { return p.get() == &o; });
    if (it != parked_.end()) {
      objects_.push_back(std::move(*it));
      parked_.erase(it);
    }
    for (SceneObject* child : o.children_) self(*child, self);
  };
  back(root, back);
  // Placed before any hook runs, so awake and onEnable already see the new position.
  root.setPosition(position);
  root.setRotation(rotation);
  EachInHierarchy(root, [&](SceneObject& o) {
    for (auto& c : o.components_) registerComponent(*c);
  });
  root.active_ = true;
  // Awake and enable as a scene build commits: every awake first, then every onEnable.
  EachInHierarchy(root, [&](SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    for (auto& c : o.components_) {
      if (c->awoken_ || c->destroyed_) continue;
      c->awoken_ = true;
      Guarded(*c, "awake", [&] { c->awake(); });
    }
  });
  EachInHierarchy(root, [&](SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    for (auto& c : o.components_) {
      if (c->destroyed_ || !c->enabled_ || c->enabledCalled_) continue;
      c->enabledCalled_ = true;
      Guarded(*c, "onEnable", [&] { c->onEnable(); });
    }
  });
}

// Hooks come first, because the erase frees the component; the reference is dead on return.
void Engine::removeComponentNow(Component& component) {
  SceneObject& owner = *component.object_;
  if (component.enabledCalled_) {
    component.enabledCalled_ = false;
    Guarded(component, "onDisable", [&] { component.onDisable(); });
  }
  if (component.awoken_) Guarded(component, "onDestroy", [&] { component.onDestroy(); });
  std::erase_if(owner.components_,
                [&](const std::unique_ptr<Component>& c) { return c.get() == &component; });
}

void Engine::removeNow(SceneObject& object) {
  // Children go first, so a parent's hooks still see a consistent world.
  auto children = object.children_;
  for (auto it = children.rbegin(); it != children.rend(); ++it) removeNow(**it);
  for (auto& s : systems_) s->objectRemoved(*this, object);
  for (auto& c : object.components_) {
    c->destroyed_ = true;
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      Guarded(*c, "onDisable", [&] { c->onDisable(); });
    }
  }
  // A separate loop, so every onDisable on this object has run before the first onDestroy.
  for (auto& c : object.components_)
    if (c->awoken_) Guarded(*c, "onDestroy", [&] { c->onDestroy(); });
  if (object.parent_) std::erase(object.parent_->children_, &object);
  object.parent_ = nullptr;
  // Children still listed here were attached by the hooks above; they become roots rather than
  // keep a pointer to a freed parent.
  for (auto* child : object.children_) child->parent_ = nullptr;
  object.children_.clear();
  // Frees the object, so nothing may use the reference after this.
  std::erase_if(objects_, [&](const std::unique_ptr<SceneObject>& o) { return o.get() == &object; });
}

void Engine::replaceScene(const std::function<void()>& bringIn) {
  std::vector<SceneObject*> leaving;
  // Survival is decided at the root: a child goes or stays with it, whatever its own flag says.
  for (auto& o : objects_)
    if (!o->parent_ && !o->survivesSceneChange_) leaving.push_back(o.get());
  for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) removeNow(**it);
  parked_.clear();
  removals_.clear();
  timedRemovals_.clear();
  // The new scene must not begin with physics time left over from the old one.
  fixedAccumulator_ = 0.0;
  // Holding the pointer is the scene's request: a new one starts with it free and shown (a menu after a
  // mission must take clicks), and a scene that wants it held asks again.
  input_.cursorVisible = true;
  input_.cursorLocked = false;
  bringIn();
  for (auto& s : systems_) s->sceneChanged(*this);
}

}  // namespace cm
