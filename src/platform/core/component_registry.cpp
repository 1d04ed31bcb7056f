// Registry lookups and argument conversion for bound operations.
#include "platform/core/component_registry.h"

#include <cmath>

#include "platform/core/scene_object.h"

namespace cm {

// Finds registered component types, their fields and operations, and converts loosely typed values
// into operation parameters. Lookups return null when nothing matches, and the pointers they
// return stay owned by the registry. The converters serve the wrappers that TypeBuilder builds;
// when one reports a mismatch, the wrapper returns false without calling the method.
const char* ArgumentKindName(ArgumentKind kind) {
  switch (kind) {
    case ArgumentKind::None:
      return "none";
    case ArgumentKind::Int:
      return "int";
    case ArgumentKind::Float:
      return "float";
    case ArgumentKind::String:
      return "string";
    case ArgumentKind::Bool:
      return "bool";
    case ArgumentKind::Object:
      return "object";
  }
  return "?";
}

// Scans in the order of declaration, so the first of two equal names wins.
const FieldInfo* ComponentType::field(std::string_view fieldName) const {
  for (const auto& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

const OperationInfo* ComponentType::operation(std::string_view operationName) const {
  for (const auto& op : operations)
    if (op.name == operationName) return &op;
  return nullptr;
}

ComponentRegistry& ComponentRegistry::Global() {
  // Built on first use, so registration during static initialisation works in whatever order that
  // happens.
  static ComponentRegistry registry;
  return registry;
}

const ComponentType* ComponentRegistry::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& t : types_) out.push_back(t->name);
  return out;
}

namespace detail {

bool ToInt(const Value& v, int& out) {
  if (auto* i = std::get_if<int>(&v)) {
    out = *i;
    return true;
  }
  // Only whole floats pass: 3.0 gives 3, while 3.5, infinities and NaN are refused. The limit
  // stays below the largest 32-bit int, 2147483647, because casting a float beyond the range is
  // undefined.
  if (auto* f = std::get_if<float>(&v);
      f && std::isfinite(*f) && std::floor(*f) == *f && std::fabs(*f) < 2.1e9f) {
    out = static_cast<int>(*f);
    return true;
  }
  return false;
}

bool ToFloat(const Value& v, float& out) {
  if (auto* f = std::get_if<float>(&v)) {
    out = *f;
    return true;
  }
  if (auto* i = std::get_if<int>(&v)) {
    // Large ints can lose precision: 16777217 becomes 16777216.
    out = static_cast<float>(*i);
    return true;
  }
  return false;
}

bool ToString(const Value& v, std::string& out) {
  if (auto* s = std::get_if<std::string>(&v)) {
    out = *s;
    return true;
  }
  // An operation taking text called with nothing gets the empty text, as host calls with no payload do.
  if (std::holds_alternative<std::monostate>(v)) {
    out.clear();
    return true;
  }
  return false;
}

bool ToBool(const Value& v, bool& out) {
  // Numbers are not accepted as truth values; an int 1 is a mismatch.
  if (auto* b = std::get_if<bool>(&v)) {
    out = *b;
    return true;
  }
  return false;
}

SceneObject* ToObject(const Value& v, bool& ok) {
  // ok separates the two kinds of null: an empty value or an empty reference is a valid null
  // object, while any other kind of value clears ok.
  ok = true;
  if (auto* r = std::get_if<Ref<SceneObject>>(&v)) return r->get();
  if (std::holds_alternative<std::monostate>(v)) return nullptr;
  ok = false;
  return nullptr;
}

Component* FindComponentOfType(SceneObject& object, std::type_index type) {
  return object.componentOfType(type);
}

}  // namespace detail

}  // namespace cm
