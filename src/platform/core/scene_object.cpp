// Scene object hierarchy, transforms, activation and messages.
#include "platform/core/scene_object.h"

#include <algorithm>
#include <atomic>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/core/hook_guard.h"
#include "platform/core/log.h"

namespace cm {
namespace {
// Keeps a tree of objects linked by raw parent and child pointers, each owning its components, and
// derives world poses by walking up the parents. Changes of activity or parent compare
// activeInHierarchy before and after, and only a difference on a live object sends hooks through
// the subtree. Transform setters stamp the subtree with new numbers from one shared counter.
// Messages of all three kinds end in deliverMessage, which works on handles because receivers may
// change the tree.
std::uint64_t NextTransformVersion() {
  static std::uint64_t counter = 1;
  return ++counter;
}
}  // namespace

SceneObject::SceneObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

void SceneObject::setActive(bool active) {
  if (active_ == active) return;
  // Read before the flag changes. Under an inactive parent both readings are false, so the flag is
  // stored and no hook runs.
  const bool before = activeInHierarchy();
  active_ = active;
  const bool after = activeInHierarchy();
  if (live_ && before != after) propagateActivation(after);
}

// Runs awake once in a component's life, while enabledCalled_ pairs each onDisable with an earlier
// onEnable. The flags are set before the hooks, so a hook that changes activity again does not run
// the same one twice.
void SceneObject::propagateActivation(bool nowActive) {
  if (nowActive) engine_->startsDue_ = true;
  for (auto& c : components_) {
    if (c->destroyed_) continue;
    if (nowActive) {
      if (!c->awoken_) {
        c->awoken_ = true;
        Guarded(*c, "awake", [&] { c->awake(); });
      }
      // destroyed_ is tested again because awake may have destroyed the component.
      if (c->enabled_ && !c->enabledCalled_ && !c->destroyed_) {
        c->enabledCalled_ = true;
        Guarded(*c, "onEnable", [&] { c->onEnable(); });
      }
    } else if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      Guarded(*c, "onDisable", [&] { c->onDisable(); });
    }
  }
  // Copy: a hook may reparent or create children.
  auto children = children_;
  // Children whose own flag keeps them inactive see no change.
  for (auto* child : children)
    if (child->active_) child->propagateActivation(nowActive);
}

void SceneObject::markTransformChanged() {
  // Each object in the subtree draws its own number, so versions are compared for equality with
  // one remembered for the same object; the size of a gap means nothing.
  transformVersion_ = NextTransformVersion();
  for (auto* child : children_) child->markTransformChanged();
}

std::uint64_t SceneObject::transformVersion() const { return transformVersion_; }

void SceneObject::setLocalPosition(const glm::vec3& p) {
  localPosition_ = p;
  markTransformChanged();
}

void SceneObject::setLocalRotation(const glm::quat& r) {
  localRotation_ = glm::normalize(r);
  markTransformChanged();
}

void SceneObject::setLocalScale(const glm::vec3& s) {
  localScale_ = s;
  markTransformChanged();
}

glm::mat4 SceneObject::localToWorld() const {
  // Read right to left: scale, then rotate, then translate, so the offset is not affected by the
  // object's own scale or rotation.
  glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                    glm::scale(glm::mat4(1.0f), localScale_);
  return parent_ ? parent_->localToWorld() * local : local;
}

glm::vec3 SceneObject::position() const {
  if (!parent_) return localPosition_;
  // An object's own rotation and scale do not move its origin, so the parent's matrix is enough.
  return glm::vec3(parent_->localToWorld() * glm::vec4(localPosition_, 1.0f));
}

glm::quat SceneObject::rotation() const {
  return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

glm::vec3 SceneObject::lossyScale() const {
  // Multiplies axis by axis and ignores rotation, so it is only approximate below a rotated object
  // with an uneven parent scale.
  return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void SceneObject::setPosition(const glm::vec3& p) {
  if (!parent_) {
    setLocalPosition(p);
    return;
  }
  setLocalPosition(glm::vec3(glm::inverse(parent_->localToWorld()) * glm::vec4(p, 1.0f)));
}

void SceneObject::setRotation(const glm::quat& r) {
  // Undoes the parent's rotation first: a world yaw of 120 degrees under a parent yawed by 90 is
  // stored as 30.
  setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * r : r);
}

void SceneObject::setParent(SceneObject* parent, bool keepWorldPose) {
  if (parent == parent_) return;
  // A cycle would make the parent walks here, such as activeInHierarchy and root, run forever.
  if (parent == this || (parent && parent->isChildOf(*this))) {
    Log::Write("Cannot put " + path() + " below its own child");
    return;
  }
  const bool before = activeInHierarchy();
  // The world pose has to be taken before relinking, since these getters go through parent_.
  const glm::vec3 worldPos = position();
  const glm::quat worldRot = rotation();
  const glm::vec3 worldScale = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorldPose) {
    setPosition(worldPos);
    setRotation(worldRot);
    const glm::vec3 parentScale = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
    // A world scale of 2 under a parent scale of 4 becomes 0.5. Where the parent's axis is 0 no
    // division is possible, and the world value is stored.
    localScale_ = glm::vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                            parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                            parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z);
  }
  // Needed even after the setters above: localScale_ was written directly, and without
  // keepWorldPose nothing else has marked the new world pose.
  markTransformChanged();
  const bool after = activeInHierarchy();
  if (live_ && before != after) propagateActivation(after);
}

SceneObject& SceneObject::root() {
  SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return *o;
}

// Takes the first child matching each part and does not go back: with two children named A, "A/B"
// is null if only the second has a B. An empty path gives null, and a trailing slash is ignored.
SceneObject* SceneObject::findChild(std::string_view path) const {
  const SceneObject* at = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (auto* child : at->children_)
      if (!child->pendingRemoval_ && child->name_ == part) {
        next = child;
        break;
      }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return at == this ? nullptr : const_cast<SceneObject*>(at);
}

std::string SceneObject::path() const {
  std::string out;
  appendPath(out);
  return out;
}

void SceneObject::appendPath(std::string& into) const {
  if (parent_) {
    parent_->appendPath(into);
    into += '/';
  }
  into += name_;
}

bool SceneObject::isChildOf(const SceneObject& ancestor) const {
  for (const SceneObject* o = parent_; o; o = o->parent_)
    if (o == &ancestor) return true;
  return false;
}

Component* SceneObject::addComponent(std::string_view typeName) {
  const ComponentType* type = engine_->registry().find(typeName);
  if (!type) return nullptr;
  auto component = type->create();
  // Taken before the move below empties the unique_ptr; the component itself stays at the same
  // address.
  Component* raw = component.get();
  attach(std::move(component), type->type);
  return raw;
}

void SceneObject::attach(std::unique_ptr<Component> component, std::type_index type) {
  Component& c = *component;
  c.object_ = this;
  c.type_ = engine_->registry().find(type);
  // type_ may still be null after this second lookup; deliverMessage skips such components.
  if (!c.type_) c.type_ = ComponentRegistry::Global().find(type);
  components_.push_back(std::move(component));
  // On an object that is not live yet, the component is only stored: no engine registration and no
  // hooks here.
  if (!live_) return;
  engine_->registerComponent(c);
  if (activeInHierarchy()) {
    c.awoken_ = true;
    Guarded(c, "awake", [&] { c.awake(); });
    if (c.enabled_ && !c.destroyed_ && !c.enabledCalled_) {
      c.enabledCalled_ = true;
      Guarded(c, "onEnable", [&] { c.onEnable(); });
    }
  }
}

Component* SceneObject::componentOfType(std::type_index type) const {
  for (auto& c : components_) {
    if (c->destroyed_) continue;
    const Component& component = *c;
    // Matches the exact class only, so a derived component is not found by its base, unlike with
    // getComponent.
    if (std::type_index(typeid(component)) == type) return c.get();
  }
  return nullptr;
}

bool SceneObject::deliverMessage(std::string_view name, const Value& argument) {
  if (!activeInHierarchy()) return false;
  bool received = false;
  // By handle: a receiver may remove components or the object.
  std::vector<Ref<Component>> targets;
  for (auto& c : components_)
    if (!c->destroyed_ && c->type_ && c->type_->operation(name)) targets.emplace_back(c.get());
  // Targets were gathered before the first call, so a component added by a receiver misses this
  // message, and one already freed reads null.
  for (auto& ref : targets)
    if (Component* c = ref.get()) {
      received = true;
      c->callOperation(name, argument);
    }
  return received;
}

bool SceneObject::sendMessage(std::string_view name, const Value& argument, bool requireReceiver) {
  const bool received = deliverMessage(name, argument);
  if (!received && requireReceiver)
    Log::Write("SendMessage " + std::string(name) + " has no receiver on " + path());
  return received;
}

bool SceneObject::sendMessageUpwards(std::string_view name, const Value& argument, bool requireReceiver) {
  bool received = false;
  std::vector<Ref<SceneObject>> chain;
  for (SceneObject* o = this; o; o = o->parent_) chain.emplace_back(o);
  // deliverMessage stands left of the || so that an earlier receiver does not cut the walk short.
  for (auto& ref : chain)
    if (SceneObject* o = ref.get()) received = o->deliverMessage(name, argument) || received;
  if (!received && requireReceiver)
    Log::Write("SendMessageUpwards " + std::string(name) + " has no receiver on " + path());
  return received;
}

bool SceneObject::broadcastMessage(std::string_view name, const Value& argument, bool requireReceiver) {
  std::vector<Ref<SceneObject>> all;
  std::vector<SceneObject*> stack{this};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    all.emplace_back(o);
    // Pushed in reverse so the first child is popped first. With children A and B, and C below A,
    // the order is this, A, C, B.
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
  bool received = false;
  for (auto& ref : all)
    if (SceneObject* o = ref.get()) received = o->deliverMessage(name, argument) || received;
  if (!received && requireReceiver)
    Log::Write("BroadcastMessage " + std::string(name) + " has no receiver on " + path());
  return received;
}

}  // namespace cm
