// Codecs that need more than a line, and record reading with unknown-member checks.
#include "platform/core/fields.h"

#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/component_registry.h"
#include "platform/core/rotation_math.h"
#include "platform/core/scene_object.h"

namespace cm {

// Turns JSON values into typed fields and back, and refuses a value that does not fit by throwing
// FieldError. Codecs handle single types; ReadRecord, WriteRecord and HoldsRecord walk a table of
// FieldInfo entries and use the callbacks stored there. As an error travels outward, an index or
// member name is put in front, so the message tells where the bad value sits. JsonTypeName
// supplies the wording for what was found instead.
std::string JsonTypeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
  }
}

namespace {

// A number past the float range (1e300 in a file) would be stored as infinity; it is refused instead.
float ToFiniteFloat(const Json& v) {
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::abs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    throw FieldError(fmt::format("number {} is out of range for a float", d));
  return static_cast<float>(d);
}

}  // namespace

void Codec<int>::Read(int& out, const Json& v, LoadContext&) {
  const auto outOfRange = [&v] {
    return FieldError(fmt::format("integer {} is out of range for an int", v.dump()));
  };
  // is_number_integer is also true for unsigned values. Without the second test,
  // 18446744073709551615 would turn into -1 here and pass the range check.
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    const auto wide = v.get<std::int64_t>();
    if (!std::in_range<int>(wide)) throw outOfRange();
    out = static_cast<int>(wide);
    return;
  }
  if (v.is_number_unsigned()) {
    const auto wide = v.get<std::uint64_t>();
    if (!std::in_range<int>(wide)) throw outOfRange();
    out = static_cast<int>(wide);
    return;
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // 2.0 is taken as 2, while 2.5 and NaN are refused.
    if (std::floor(d) != d) throw FieldError("expected an int, got " + JsonTypeName(v));
    // Both bounds are exact in a double, so a whole number between them converts without loss.
    if (!(d >= static_cast<double>(std::numeric_limits<int>::min()) &&
          d <= static_cast<double>(std::numeric_limits<int>::max())))
      throw FieldError(fmt::format("number {} is out of range for an int", d));
    out = static_cast<int>(d);
    return;
  }
  throw FieldError("expected an int, got " + JsonTypeName(v));
}

void Codec<float>::Read(float& out, const Json& v, LoadContext&) {
  if (!v.is_number()) throw FieldError("expected a number, got " + JsonTypeName(v));
  out = ToFiniteFloat(v);
}

void ReadFloats(float* out, int count, const Json& v) {
  if (!v.is_array() || v.size() != static_cast<std::size_t>(count))
    throw FieldError("expected a list of " + std::to_string(count) + " numbers, got " + JsonTypeName(v));
  // Items are written as they pass, so a failure leaves the earlier ones in out.
  for (int i = 0; i < count; ++i) {
    const auto& item = v[static_cast<std::size_t>(i)];
    if (!item.is_number()) throw FieldError("expected a list of numbers");
    try {
      out[i] = ToFiniteFloat(item);
    } catch (const FieldError& e) {
      throw FieldError("[" + std::to_string(i) + "]: " + e.what());
    }
  }
}

void Codec<glm::quat>::Read(glm::quat& out, const Json& v, LoadContext&) {
  glm::vec3 euler;
  ReadFloats(&euler.x, 3, v);
  out = FromEuler(euler);
}

Json Codec<glm::quat>::Write(const glm::quat& q) {
  // Inverse of Read's y * x * z order.
  const glm::mat3 m = glm::mat3_cast(q);
  // Rounding can push the sine slightly past 1, where asin gives NaN. As asin only returns -90 to
  // 90 degrees, angles may come back changed: (100, 0, 0) is written as (80, 180, 180), the same
  // rotation.
  const float sx = glm::clamp(-m[2][1], -1.0f, 1.0f);
  const float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < gimbalLockSine) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // With x near 90 or -90 degrees, y and z turn about the same axis and can't be told apart, so
    // y takes the whole turn.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  auto deg = [](float a) {
    // Brings angles into 0 up to 360: -90 becomes 270, and noise such as -0.00001 becomes 0 rather
    // than 359.99999.
    float d = glm::degrees(a);
    if (d < 0.0f) d += 360.0f;
    if (std::abs(d - 360.0f) < 1e-3f || std::abs(d) < 1e-4f) d = 0.0f;
    return d;
  };
  return Json::array({deg(x), deg(y), deg(z)});
}

void Codec<Ref<SceneObject>>::Read(Ref<SceneObject>& out, const Json& v, LoadContext& context) {
  if (v.is_null()) {
    out = nullptr;
    return;
  }
  if (!v.is_string()) throw FieldError("expected an object id, got " + JsonTypeName(v));
  out = context.resolveObject(v.get_ref<const std::string&>());
}

Json Codec<Ref<SceneObject>>::Write(const Ref<SceneObject>& v) {
  if (SceneObject* o = v.get()) return o->path();
  // An empty Ref becomes JSON null, which Read takes back as empty.
  return nullptr;
}

void Codec<TemplateRef>::Read(TemplateRef& out, const Json& v, LoadContext& context) {
  if (v.is_null()) {
    out = TemplateRef();
    return;
  }
  if (!v.is_string()) throw FieldError("expected a template id, got " + JsonTypeName(v));
  out = TemplateRef(context.resolveTemplate(v.get_ref<const std::string&>()));
}

Json Codec<TemplateRef>::Write(const TemplateRef& v) {
  if (const TemplateData* d = v.data()) return d->id;
  return nullptr;
}

Component* FindComponentByTypeName(SceneObject& object, const std::string& typeName) {
  for (const auto& c : object.components())
    if (c->typeName() == typeName) return c.get();
  return nullptr;
}

std::string RegisteredTypeName(const std::type_info& type) {
  if (const ComponentType* t = ComponentRegistry::Global().find(std::type_index(type))) return t->name;
  return "component";
}

void ReadRecord(void* owner, const std::vector<FieldInfo>& fields, const Json& value, LoadContext& context) {
  if (!value.is_object()) throw FieldError("expected an object, got " + JsonTypeName(value));
  // Goes by the members present, so a field left out keeps its value, and members read before an
  // error stay written.
  for (const auto& [key, item] : value.items()) {
    const FieldInfo* field = nullptr;
    for (const auto& f : fields)
      if (f.name == key) field = &f;
    if (!field) throw FieldError("." + key + ": unknown field");
    try {
      field->read(owner, item, context);
    } catch (const FieldError& e) {
      const std::string message = e.what();
      // An index joins directly, other messages after a colon: "[1]: ..." under size becomes
      // ".size[1]: ...", and a nested ".speed: ..." under body becomes ".body: .speed: ...".
      throw FieldError("." + key + (message.starts_with("[") ? "" : ": ") + message);
    }
  }
}

namespace detail {

bool HoldsRecord(const void* owner, const std::vector<FieldInfo>& fields, const Json& v) {
  if (!v.is_object()) return false;
  for (const FieldInfo& field : fields) {
    const auto it = v.find(field.name);
    // A field left out must be at its default and a present one must match; a missing callback
    // counts as a no.
    if (it == v.end() ? !(field.atDefault && field.atDefault(owner))
                      : !(field.holds && field.holds(owner, *it)))
      return false;
  }
  // A member no field reads is an error, which only a read reports.
  std::size_t known = 0;
  // With two known fields in an object of three members the count is 2, not 3, so the answer is no
  // and a real read can report the stranger.
  for (const FieldInfo& field : fields) known += v.contains(field.name) ? 1 : 0;
  return known == v.size();
}

}  // namespace detail

Json WriteRecord(const void* owner, const std::vector<FieldInfo>& fields) {
  // Starts as an object so that an empty table gives {} and not null, which ReadRecord would
  // refuse.
  Json out = Json::object();
  for (const auto& f : fields) out[f.name] = f.write(owner);
  return out;
}

}  // namespace cm
