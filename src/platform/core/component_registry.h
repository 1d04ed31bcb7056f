// Component types by name: how to create one, its designer fields and its bound operations.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/fields.h"
// Component references in field tables need SceneObject to read and write them.
#include "platform/core/scene_object.h"
#include "platform/core/value.h"

namespace cm {

class Component;

enum class ArgumentKind { None, Int, Float, String, Bool, Object };

const char* ArgumentKindName(ArgumentKind kind);

struct OperationInfo {
  std::string name;
  ArgumentKind argument = ArgumentKind::None;
  // Returns false when the argument does not fit (the caller logs it).
  std::function<bool(Component& target, const Value& argument)> call;
};

struct ComponentType {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;

  [[nodiscard]] const FieldInfo* field(std::string_view fieldName) const;
  [[nodiscard]] const OperationInfo* operation(std::string_view operationName) const;
};

namespace detail {

// Converts a bound-call argument to what the operation takes; false when it does not fit.
bool ToInt(const Value& v, int& out);
bool ToFloat(const Value& v, float& out);
bool ToString(const Value& v, std::string& out);
bool ToBool(const Value& v, bool& out);
SceneObject* ToObject(const Value& v, bool& ok);
Component* FindComponentOfType(SceneObject& object, std::type_index type);

template <class P>
struct ArgumentTraits;
template <>
struct ArgumentTraits<int> {
  static constexpr ArgumentKind kind = ArgumentKind::Int;
  static bool Convert(const Value& v, int& out) { return ToInt(v, out); }
};
template <>
struct ArgumentTraits<float> {
  static constexpr ArgumentKind kind = ArgumentKind::Float;
  static bool Convert(const Value& v, float& out) { return ToFloat(v, out); }
};
template <>
struct ArgumentTraits<bool> {
  static constexpr ArgumentKind kind = ArgumentKind::Bool;
  static bool Convert(const Value& v, bool& out) { return ToBool(v, out); }
};
template <>
struct ArgumentTraits<std::string> {
  static constexpr ArgumentKind kind = ArgumentKind::String;
  static bool Convert(const Value& v, std::string& out) { return ToString(v, out); }
};
template <>
struct ArgumentTraits<SceneObject*> {
  static constexpr ArgumentKind kind = ArgumentKind::Object;
  static bool Convert(const Value& v, SceneObject*& out) {
    bool ok = true;
    out = ToObject(v, ok);
    return ok;
  }
};
// A component parameter takes an object argument and finds the component on it (or null).
template <class C>
struct ArgumentTraits<C*> {
  static constexpr ArgumentKind kind = ArgumentKind::Object;
  static bool Convert(const Value& v, C*& out) {
    bool ok = true;
    SceneObject* object = ToObject(v, ok);
    out = object ? static_cast<C*>(FindComponentOfType(*object, typeid(C))) : nullptr;
    return ok;
  }
};

}  // namespace detail

// Used in a component's Describe to list its fields and operations.
template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& type) : type_(type), fields_(type.fields) {}

  template <class V>
  TypeBuilder& field(std::string name, V C::*member) {
    fields_.field(std::move(name), member);
    return *this;
  }

  TypeBuilder& operation(std::string name, void (C::*method)()) {
    type_.operations.push_back(
        {std::move(name), ArgumentKind::None, [method](Component& target, const Value&) {
           (static_cast<C&>(target).*method)();
           return true;
         }});
    return *this;
  }

  template <class P>
  TypeBuilder& operation(std::string name, void (C::*method)(P)) {
    using Plain = std::remove_cvref_t<P>;
    type_.operations.push_back({std::move(name), detail::ArgumentTraits<Plain>::kind,
                                [method](Component& target, const Value& argument) {
                                  Plain converted{};
                                  if (!detail::ArgumentTraits<Plain>::Convert(argument, converted))
                                    return false;
                                  (static_cast<C&>(target).*method)(converted);
                                  return true;
                                }});
    return *this;
  }

 private:
  ComponentType& type_;
  FieldList<C> fields_;
};

class ComponentRegistry {
 public:
  // The process-wide registry that scenes and lookups use.
  static ComponentRegistry& Global();

  // C provides `static void Describe(TypeBuilder<C>&)`. Registering a name twice keeps the first.
  template <class C>
  void add(std::string name) {
    if (byName_.count(name)) return;
    auto type = std::make_unique<ComponentType>();
    type->name = name;
    type->type = typeid(C);
    type->create = [] { return std::make_unique<C>(); };
    TypeBuilder<C> builder(*type);
    C::Describe(builder);
    byType_[type->type] = type.get();
    byName_[std::move(name)] = type.get();
    types_.push_back(std::move(type));
  }

  [[nodiscard]] const ComponentType* find(std::string_view name) const;
  [[nodiscard]] const ComponentType* find(std::type_index type) const;
  [[nodiscard]] std::vector<std::string> names() const;

 private:
  std::vector<std::unique_ptr<ComponentType>> types_;
  std::unordered_map<std::string, ComponentType*> byName_;
  std::unordered_map<std::type_index, ComponentType*> byType_;
};

}  // namespace cm
