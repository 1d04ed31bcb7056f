// A scene object: name, tag, layer, activity, transform, hierarchy and components.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/component.h"
#include "platform/core/fields.h"
#include "platform/core/ref.h"
#include "platform/core/type_slot.h"
#include "platform/core/value.h"

namespace cm {

class Engine;

class SceneObject : public Identified {
 public:
  SceneObject(Engine& engine, std::string name);
  ~SceneObject() override;

  [[nodiscard]] Engine& engine() const { return *engine_; }

  [[nodiscard]] const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  [[nodiscard]] const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  [[nodiscard]] bool compareTag(std::string_view tag) const { return tag_ == tag; }
  [[nodiscard]] int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }

  [[nodiscard]] bool activeSelf() const { return active_; }
  [[nodiscard]] bool activeInHierarchy() const;
  void setActive(bool active);

  // Transform. Rotations are quaternions; Euler helpers take degrees.
  [[nodiscard]] glm::vec3 localPosition() const { return localPosition_; }
  [[nodiscard]] glm::quat localRotation() const { return localRotation_; }
  [[nodiscard]] glm::vec3 localScale() const { return localScale_; }
  void setLocalPosition(const glm::vec3& p);
  void setLocalRotation(const glm::quat& r);
  void setLocalScale(const glm::vec3& s);
  [[nodiscard]] glm::vec3 position() const;
  [[nodiscard]] glm::quat rotation() const;
  [[nodiscard]] glm::vec3 lossyScale() const;
  void setPosition(const glm::vec3& p);
  void setRotation(const glm::quat& r);
  [[nodiscard]] glm::mat4 localToWorld() const;
  [[nodiscard]] glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  [[nodiscard]] glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  [[nodiscard]] glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  // Bumped on every transform change of this object or an ancestor; lets systems skip unchanged poses.
  [[nodiscard]] std::uint64_t transformVersion() const;

  // Hierarchy.
  [[nodiscard]] SceneObject* parent() const { return parent_; }
  void setParent(SceneObject* parent, bool keepWorldPose = true);
  [[nodiscard]] const std::vector<SceneObject*>& children() const { return children_; }
  [[nodiscard]] SceneObject& root();
  // Child by name, or a path of names "A/B/C" below this object; null when missing.
  [[nodiscard]] SceneObject* findChild(std::string_view path) const;
  // Names from the root down, joined with '/'.
  [[nodiscard]] std::string path() const;
  // The same path added to the end of into, whose room a caller may keep between calls.
  void appendPath(std::string& into) const;
  [[nodiscard]] bool isChildOf(const SceneObject& ancestor) const;

  // Components.
  template <class T>
  T& addComponent() {
    auto component = std::make_unique<T>();
    T& ref = *component;
    attach(std::move(component), typeid(T));
    return ref;
  }
  Component* addComponent(std::string_view typeName);  // null for an unknown type
  template <class T>
  [[nodiscard]] T* getComponent() const {
    const std::uint32_t wanted = ComponentSlot<T>();
    for (auto& c : components_)
      if (!c->destroyed_)
        if (T* t = As<T>(c.get(), wanted)) return t;
    return nullptr;
  }
  template <class T>
  [[nodiscard]] std::vector<T*> getComponents() const {
    std::vector<T*> out;
    const std::uint32_t wanted = ComponentSlot<T>();
    for (auto& c : components_)
      if (!c->destroyed_)
        if (T* t = As<T>(c.get(), wanted)) out.push_back(t);
    return out;
  }
  // The component as a T (its own class, a base or another base it carries), or null.
  // Integer compares only: each (class, wanted type) pair is settled once by a real cast.
  template <class T>
  [[nodiscard]] static T* As(Component* c, std::uint32_t wanted) {
    const std::uint32_t concrete = c->typeSlot();
    if (concrete != wanted) {
      std::int8_t relation = detail::ComponentRelation(concrete, wanted);
      if (relation == 0)
        relation = detail::LearnComponentRelation(concrete, wanted, dynamic_cast<T*>(c) != nullptr);
      if (relation < 0) return nullptr;
    }
    if constexpr (std::is_base_of_v<Component, T>)
      return static_cast<T*>(c);
    else
      return dynamic_cast<T*>(c);
  }
  // Self first, then children depth first.
  template <class T>
  [[nodiscard]] T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto* child : children_)
      if (auto* t = child->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  [[nodiscard]] std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  // Self first, then each parent up to the root.
  template <class T>
  [[nodiscard]] T* getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  [[nodiscard]] const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  [[nodiscard]] Component* componentOfType(std::type_index type) const;

  // Messages by name reach every component with a bound operation of that name.
  // Returns whether any component received it; logs when required and nobody did.
  bool sendMessage(std::string_view name, const Value& argument = {}, bool requireReceiver = true);
  bool sendMessageUpwards(std::string_view name, const Value& argument = {}, bool requireReceiver = true);
  bool broadcastMessage(std::string_view name, const Value& argument = {}, bool requireReceiver = true);

  // Objects marked so stay when the scene is replaced (roots only).
  void keepAcrossScenes() { survivesSceneChange_ = true; }
  [[nodiscard]] bool survivesSceneChange() const { return survivesSceneChange_; }
  [[nodiscard]] bool pendingRemoval() const { return pendingRemoval_; }

 private:
  friend class Engine;
  friend class Component;
  friend class SceneBuilder;

  void attach(std::unique_ptr<Component> component, std::type_index type);
  void propagateActivation(bool nowActive);
  bool deliverMessage(std::string_view name, const Value& argument);
  void markTransformChanged();
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    const std::uint32_t wanted = ComponentSlot<T>();
    for (auto& c : components_)
      if (!c->destroyed_)
        if (T* t = As<T>(c.get(), wanted)) out.push_back(t);
    for (auto* child : children_) child->collectInChildren<T>(out, includeInactive);
  }

  Engine* engine_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_ = true;
  bool live_ = false;  // part of the running world (not being built by a loader)
  bool pendingRemoval_ = false;
  bool survivesSceneChange_ = false;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  std::uint64_t transformVersion_ = 1;
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class C>
void Codec<Ref<C>>::Read(Ref<C>& out, const Json& v, LoadContext& context) {
  Ref<SceneObject> object;
  Codec<Ref<SceneObject>>::Read(object, v, context);
  SceneObject* target = object.get();
  if (!target) {
    out = nullptr;
    return;
  }
  C* found = target->template getComponent<C>();
  if (!found) throw FieldError("object '" + v.get<std::string>() + "' has no " + Name());
  out = found;
}

template <class C>
Json Codec<Ref<C>>::Write(const Ref<C>& v) {
  if (C* c = v.get()) return c->object().path();
  return nullptr;
}

}  // namespace cm
