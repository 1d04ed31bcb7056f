// Field tables: how a component's designer settings are named, typed, read from scene data and dumped.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/ref.h"
#include "platform/core/value.h"

namespace cm {

class SceneObject;
class Component;
class ComponentRegistry;
struct TemplateData;

using Json = nlohmann::json;

// A bad value in scene data; the loader adds file, object and field to the message.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a codec may need while reading: reference resolution within the file being loaded.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  // The object with that id in the data being loaded; throws FieldError when none exists.
  virtual SceneObject* resolveObject(const std::string& id) = 0;
  virtual std::shared_ptr<const TemplateData> resolveTemplate(const std::string& id) = 0;
  virtual const ComponentRegistry& registry() const = 0;
};

struct TemplateSet;

// An object to copy at run time: the designer's data for it, loaded afresh for every copy.
struct TemplateData {
  std::string id;
  std::string file;
  Json object;  // the object entry, with children
  // The templates of the same load, which the object's fields may name. Not owning: a TemplateRef
  // shares ownership of the whole set, so the set outlives every data pointer into it.
  const TemplateSet* set = nullptr;
};

// Every template of one load, with the file's defines; owned jointly by the TemplateRefs into it.
struct TemplateSet : std::enable_shared_from_this<TemplateSet> {
  std::unordered_map<std::string, std::unique_ptr<TemplateData>> byId;
  std::shared_ptr<const std::unordered_map<std::string, Json>> defines;

  // A handle to one template that keeps the whole set alive; null when the id is unknown.
  [[nodiscard]] std::shared_ptr<const TemplateData> share(const std::string& id) const {
    auto it = byId.find(id);
    if (it == byId.end()) return nullptr;
    return std::shared_ptr<const TemplateData>(shared_from_this(), it->second.get());
  }
};

class TemplateRef {
 public:
  TemplateRef() = default;
  explicit TemplateRef(std::shared_ptr<const TemplateData> data) : data_(std::move(data)) {}
  [[nodiscard]] explicit operator bool() const { return data_ != nullptr; }
  [[nodiscard]] const TemplateData* data() const { return data_.get(); }
  [[nodiscard]] const std::shared_ptr<const TemplateData>& shared() const { return data_; }

 private:
  std::shared_ptr<const TemplateData> data_;
};

template <class T>
struct Codec;  // specialised per supported field type

// Enumerations read from their names: a type opts in with a specialisation of EnumNames.
template <class E>
struct EnumNames;  // static const std::vector<std::pair<E, const char*>>& list();

namespace detail {
template <class T, class = void>
struct HasEnumNames : std::false_type {};
template <class T>
struct HasEnumNames<T, std::void_t<decltype(EnumNames<T>::list())>> : std::true_type {};

template <class T, class = void>
struct IsRecord : std::false_type {};
template <class T>
struct IsRecord<T, std::void_t<decltype(T::DescribeRecord)>> : std::true_type {};

// Whether reading v into a field that holds value would leave it exactly as it is; false when unsure.
// A pooled copy reads its template again: what its life left alone is skipped, allocating nothing.
template <class T>
bool Holds(const T& value, const Json& v);
// Whether two values of a field are the same; false when unsure.
template <class T>
bool Same(const T& a, const T& b);
template <class R>
const R& RecordDefaults() {
  static const R defaults{};
  return defaults;
}
}  // namespace detail

std::string JsonTypeName(const Json& value);

struct FieldInfo {
  std::string name;
  std::string typeName;
  std::function<void(void* owner, const Json& value, LoadContext& context)> read;
  std::function<Json(const void* owner)> write;
  // Present for float fields: lets animation tracks drive them.
  std::function<void(void* owner, float value)> setFloat;
  // True when reading value would change nothing (detail::Holds).
  std::function<bool(const void* owner, const Json& value)> holds;
  // Present for fields of records: true when the field holds the record's own default, as an entry that
  // leaves it unset reads.
  std::function<bool(const void* owner)> atDefault;
};

template <class Owner>
class FieldList {
 public:
  explicit FieldList(std::vector<FieldInfo>& out) : out_(out) {}

  template <class V>
  FieldList& field(std::string name, V Owner::*member) {
    FieldInfo info;
    info.name = std::move(name);
    info.typeName = Codec<V>::Name();
    info.read = [member](void* owner, const Json& value, LoadContext& context) {
      Codec<V>::Read(static_cast<Owner*>(owner)->*member, value, context);
    };
    info.write = [member](const void* owner) {
      return Codec<V>::Write(static_cast<const Owner*>(owner)->*member);
    };
    if constexpr (std::is_same_v<V, float>) {
      info.setFloat = [member](void* owner, float value) { static_cast<Owner*>(owner)->*member = value; };
    }
    info.holds = [member](const void* owner, const Json& value) {
      return detail::Holds(static_cast<const Owner*>(owner)->*member, value);
    };
    if constexpr (detail::IsRecord<Owner>::value) {
      info.atDefault = [member](const void* owner) {
        return detail::Same(static_cast<const Owner*>(owner)->*member,
                            detail::RecordDefaults<Owner>().*member);
      };
    }
    out_.push_back(std::move(info));
    return *this;
  }

 private:
  std::vector<FieldInfo>& out_;
};

// Reads a JSON object into a record described by fields; unknown members are errors.
void ReadRecord(void* owner, const std::vector<FieldInfo>& fields, const Json& value, LoadContext& context);
Json WriteRecord(const void* owner, const std::vector<FieldInfo>& fields);

template <class R>
const std::vector<FieldInfo>& RecordFields() {
  static const std::vector<FieldInfo> fields = [] {
    std::vector<FieldInfo> out;
    FieldList<R> list(out);
    R::DescribeRecord(list);
    return out;
  }();
  return fields;
}

// ---- Codecs -------------------------------------------------------------------------------------

template <>
struct Codec<bool> {
  static const char* Name() { return "bool"; }
  static void Read(bool& out, const Json& v, LoadContext&) {
    if (!v.is_boolean()) throw FieldError("expected a bool, got " + JsonTypeName(v));
    out = v.get<bool>();
  }
  static Json Write(bool v) { return v; }
};

template <>
struct Codec<int> {
  static const char* Name() { return "int"; }
  static void Read(int& out, const Json& v, LoadContext&);
  static Json Write(int v) { return v; }
};

template <>
struct Codec<float> {
  static const char* Name() { return "float"; }
  static void Read(float& out, const Json& v, LoadContext&);
  static Json Write(float v) { return v; }
};

template <>
struct Codec<std::string> {
  static const char* Name() { return "string"; }
  static void Read(std::string& out, const Json& v, LoadContext&) {
    if (!v.is_string()) throw FieldError("expected a string, got " + JsonTypeName(v));
    out = v.get<std::string>();
  }
  static Json Write(const std::string& v) { return v; }
};

void ReadFloats(float* out, int count, const Json& v);

template <>
struct Codec<glm::vec2> {
  static const char* Name() { return "vec2"; }
  static void Read(glm::vec2& out, const Json& v, LoadContext&) { ReadFloats(&out.x, 2, v); }
  static Json Write(const glm::vec2& v) { return Json::array({v.x, v.y}); }
};

template <>
struct Codec<glm::vec3> {
  static const char* Name() { return "vec3"; }
  static void Read(glm::vec3& out, const Json& v, LoadContext&) { ReadFloats(&out.x, 3, v); }
  static Json Write(const glm::vec3& v) { return Json::array({v.x, v.y, v.z}); }
};

// Colours and other four-component values.
template <>
struct Codec<glm::vec4> {
  static const char* Name() { return "vec4"; }
  static void Read(glm::vec4& out, const Json& v, LoadContext&) { ReadFloats(&out.x, 4, v); }
  static Json Write(const glm::vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};

// Rotations are written as Euler angles in degrees (x, y, z), applied z, x, y.
template <>
struct Codec<glm::quat> {
  static const char* Name() { return "rotation"; }
  static void Read(glm::quat& out, const Json& v, LoadContext&);
  static Json Write(const glm::quat& v);
};

// A reference to another object of the same file, by id; null for none.
template <>
struct Codec<Ref<SceneObject>> {
  static const char* Name() { return "object"; }
  static void Read(Ref<SceneObject>& out, const Json& v, LoadContext& context);
  static Json Write(const Ref<SceneObject>& v);
};

// Resolves the component of type C on the referenced object (first one); missing is an error.
Component* FindComponentByTypeName(SceneObject& object, const std::string& typeName);
std::string RegisteredTypeName(const std::type_info& type);

template <class C>
struct Codec<Ref<C>> {
  static_assert(std::is_base_of_v<Component, C>);
  static std::string Name() { return RegisteredTypeName(typeid(C)); }
  static void Read(Ref<C>& out, const Json& v, LoadContext& context);
  static Json Write(const Ref<C>& v);
};

template <>
struct Codec<TemplateRef> {
  static const char* Name() { return "template"; }
  static void Read(TemplateRef& out, const Json& v, LoadContext& context);
  static Json Write(const TemplateRef& v);
};

template <class T>
struct Codec<std::vector<T>> {
  static std::string Name() { return std::string("list of ") + Codec<T>::Name(); }
  static void Read(std::vector<T>& out, const Json& v, LoadContext& context) {
    if (!v.is_array()) throw FieldError("expected a list, got " + JsonTypeName(v));
    if (detail::Holds(out, v)) return;  // nothing to read, nothing to allocate
    // Read aside, so a bad item leaves the field as it was, then moved into the field's own room. The
    // spare list keeps its room too: a pooled copy reading its template again allocates nothing. A list
    // of the same type read while the spare is in use (a record holding a list of its kind) takes its own.
    static thread_local std::vector<T> spare;
    static thread_local bool spareInUse = false;
    std::vector<T> own;
    const bool useSpare = !spareInUse;
    std::vector<T>& items = useSpare ? spare : own;
    struct Release {
      bool held;
      std::vector<T>& list;
      ~Release() {
        if (!held) return;
        list.clear();  // nothing of the last field outlives its read
        spareInUse = false;
      }
    } release{useSpare, items};
    spareInUse = true;
    items.clear();
    items.resize(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      try {
        Codec<T>::Read(items[i], v[i], context);
      } catch (const FieldError& e) {
        throw FieldError("[" + std::to_string(i) + "]: " + e.what());
      }
    }
    if (out.capacity() >= items.size())
      out.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    else
      out.swap(items);
  }
  static Json Write(const std::vector<T>& v) {
    Json out = Json::array();
    for (const auto& item : v) out.push_back(Codec<T>::Write(item));
    return out;
  }
};

// A value that may be absent: null in scene data, and in dumps, means none.
template <class T>
struct Codec<std::optional<T>> {
  static std::string Name() { return std::string("optional ") + Codec<T>::Name(); }
  static void Read(std::optional<T>& out, const Json& v, LoadContext& context) {
    if (v.is_null()) {
      out.reset();
      return;
    }
    T value{};
    Codec<T>::Read(value, v, context);
    out = std::move(value);
  }
  static Json Write(const std::optional<T>& v) { return v ? Json(Codec<T>::Write(*v)) : Json(nullptr); }
};

// Records (designer structs such as a list element) and enumerations.
template <class T>
struct Codec {
  static std::string Name() {
    if constexpr (detail::HasEnumNames<T>::value)
      return "enum";
    else
      return "record";
  }
  static void Read(T& out, const Json& v, LoadContext& context) {
    if constexpr (detail::HasEnumNames<T>::value) {
      if (!v.is_string()) throw FieldError("expected a name, got " + JsonTypeName(v));
      const auto& name = v.template get_ref<const std::string&>();
      for (const auto& [value, label] : EnumNames<T>::list()) {
        if (name == label) {
          out = value;
          return;
        }
      }
      std::string known;
      for (const auto& entry : EnumNames<T>::list())
        known += std::string(known.empty() ? "" : ", ") + entry.second;
      throw FieldError("unknown value '" + name + "' (known: " + known + ")");
    } else {
      static_assert(detail::IsRecord<T>::value, "no codec for this field type");
      ReadRecord(&out, RecordFields<T>(), v, context);
    }
  }
  static Json Write(const T& v) {
    if constexpr (detail::HasEnumNames<T>::value) {
      for (const auto& [value, label] : EnumNames<T>::list())
        if (value == v) return label;
      return nullptr;
    } else {
      return WriteRecord(&v, RecordFields<T>());
    }
  }
};

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class U, class A>
struct IsVector<std::vector<U, A>> : std::true_type {};

// Every entry of v holds its field, and every field v leaves unset holds its default.
bool HoldsRecord(const void* owner, const std::vector<FieldInfo>& fields, const Json& v);

template <class T>
bool Holds(const T& value, const Json& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return v.is_boolean() && v.get<bool>() == value;
  } else if constexpr (std::is_same_v<T, int>) {
    if (v.is_number_unsigned()) return std::cmp_equal(v.get<std::uint64_t>(), value);
    return v.is_number_integer() && std::cmp_equal(v.get<std::int64_t>(), value);
  } else if constexpr (std::is_same_v<T, float>) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    return std::isfinite(d) && std::abs(d) <= static_cast<double>(std::numeric_limits<float>::max()) &&
           static_cast<float>(d) == value;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return v.is_string() && v.get_ref<const std::string&>() == value;
  } else if constexpr (IsVector<T>::value) {
    if (!v.is_array() || v.size() != value.size()) return false;
    for (std::size_t i = 0; i < value.size(); ++i)
      if (!Holds(value[i], v[i])) return false;
    return true;
  } else if constexpr (HasEnumNames<T>::value) {
    if (!v.is_string()) return false;
    for (const auto& [item, label] : EnumNames<T>::list())
      if (v.get_ref<const std::string&>() == label) return item == value;
    return false;
  } else if constexpr (IsRecord<T>::value) {
    return HoldsRecord(&value, RecordFields<T>(), v);
  } else {
    return false;  // references and the rest read cheaply enough; they are read again
  }
}

template <class T>
bool Same(const T& a, const T& b) {
  if constexpr (IsVector<T>::value) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!Same(a[i], b[i])) return false;
    return true;
  } else if constexpr (std::equality_comparable<T>) {
    return a == b;
  } else {
    return false;
  }
}

}  // namespace detail

}  // namespace cm
