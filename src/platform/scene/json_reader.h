// JSON for outside input: bounded parsing, typed member access and a field mapper for plain records.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace cm {

struct JsonLimits {
  std::size_t maxBytes = std::size_t{1} << 20;  // bytes of text; longer text is refused unread
  int maxDepth = 64;                            // nested arrays and objects, the outermost counts as 1
};

template <class T>
struct JsonResult {
  std::optional<T> value;
  std::string error;  // why there is no value; empty when there is one

  [[nodiscard]] explicit operator bool() const noexcept { return value.has_value(); }
};
using JsonParsed = JsonResult<nlohmann::json>;

// The whole text must be one JSON value, with only whitespace around it: a NUL byte anywhere, or
// anything after the value, is refused. Never throws on any text. Depth is checked while parsing, so a deep
// input is refused before a tree is built.
[[nodiscard]] JsonParsed ParseBounded(std::string_view text, const JsonLimits& limits = {});

// The whole file, or an error ("cannot open the file", "larger than the bound of N bytes"). Reads at
// most maxBytes + 1 bytes, so an oversized file costs no more than the bound to refuse. Never throws
// except on exhausted memory.
[[nodiscard]] JsonResult<std::string> ReadTextBounded(const std::string& path, std::size_t maxBytes);
// ReadTextBounded under limits.maxBytes, then ParseBounded. The error does not name the file; callers
// prefix it with the name they show.
[[nodiscard]] JsonParsed ParseBoundedFile(const std::string& path, const JsonLimits& limits = {});

enum class MemberStatus { Present, Absent, WrongType };

template <class T>
struct Member {
  MemberStatus status = MemberStatus::Absent;
  T value{};

  [[nodiscard]] bool present() const noexcept { return status == MemberStatus::Present; }
  [[nodiscard]] bool absent() const noexcept { return status == MemberStatus::Absent; }
  [[nodiscard]] bool wrongType() const noexcept { return status == MemberStatus::WrongType; }
};

// A value that is not an object has no members, so every lookup on it reads Absent. A member holding
// null is present with the wrong type for all of these.
[[nodiscard]] Member<std::string> MemberString(const nlohmann::json& object, std::string_view name);
[[nodiscard]] Member<bool> MemberBool(const nlohmann::json& object, std::string_view name);
// Integers that do not fit 32 bits, and numbers with a fraction, are the wrong type.
[[nodiscard]] Member<std::int32_t> MemberInt(const nlohmann::json& object, std::string_view name);
[[nodiscard]] Member<double> MemberNumber(const nlohmann::json& object, std::string_view name);
// The pointers point into `object` and live as long as it does.
[[nodiscard]] Member<const nlohmann::json*> MemberObject(const nlohmann::json& object, std::string_view name);
[[nodiscard]] Member<const nlohmann::json*> MemberArray(const nlohmann::json& object, std::string_view name);

// Compact JSON text; invalid UTF-8 in strings is replaced rather than thrown on.
[[nodiscard]] std::string DumpJson(const nlohmann::json& value);

// ---- Mapping plain records by field name ----
//
// A record opts in by specialising JsonRecord:
//   template <> struct JsonRecord<Point> {
//     static constexpr auto fields = std::make_tuple(MapField("x", &Point::x), MapField("y", &Point::y));
//   };
// Field types: bool, integers, floating point, std::string, std::vector of any of these, and mapped
// records. Reading is strict about types so a garbled payload is noticed rather than half-shown: a member
// of the wrong type, or an integer that does not fit its field, fails the read. A missing member and a
// null one leave the field as it was; unknown members are ignored.

template <class Record>
struct JsonRecord;

inline constexpr std::size_t defaultMaxListItems = 256;

template <class Record, class Value>
struct JsonField {
  std::string_view name;
  Value Record::*member;
  std::size_t maxItems;  // lists only: items beyond this are ignored on reading
};

template <class Record, class Value>
constexpr JsonField<Record, Value> MapField(std::string_view name, Value Record::*member,
                                            std::size_t maxItems = defaultMaxListItems) {
  return {name, member, maxItems};
}

template <class T>
concept JsonMapped = requires {
  JsonRecord<T>::fields;
};

struct JsonMapResult {
  std::string problem;  // names the first member at fault, e.g. "adList[0].title must be a text"

  [[nodiscard]] bool ok() const noexcept { return problem.empty(); }
};

namespace json_detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

struct MapError {
  std::string path;  // built outwards from the member at fault
  std::string_view expected;
};
using MapOutcome = std::optional<MapError>;

template <class T>
constexpr std::string_view KindOf() {
  if constexpr (std::is_same_v<T, bool>)
    return "a boolean";
  else if constexpr (std::is_integral_v<T>)
    return "an integer that fits its field";
  else if constexpr (std::is_floating_point_v<T>)
    return "a number";
  else if constexpr (std::is_same_v<T, std::string>)
    return "a text";
  else if constexpr (IsVector<T>::value)
    return "a list";
  else
    return "an object";
}

template <class Record>
MapOutcome ReadRecordInto(const nlohmann::json& object, Record& record);
template <class Record>
nlohmann::json WriteRecordOf(const Record& record);

template <class T>
MapOutcome ReadValue(const nlohmann::json& in, T& out, std::size_t maxItems) {
  if (in.is_null()) return std::nullopt;
  const MapOutcome wrong = MapError{{}, KindOf<T>()};
  if constexpr (std::is_same_v<T, bool>) {
    if (!in.is_boolean()) return wrong;
    out = in.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    if (in.is_number_unsigned()) {
      auto v = in.get<std::uint64_t>();
      if (!std::in_range<T>(v)) return wrong;
      out = static_cast<T>(v);
    } else if (in.is_number_integer()) {
      auto v = in.get<std::int64_t>();
      if (!std::in_range<T>(v)) return wrong;
      out = static_cast<T>(v);
    } else {
      return wrong;
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!in.is_number()) return wrong;
    auto v = in.get<double>();
    if (v < static_cast<double>(std::numeric_limits<T>::lowest()) ||
        v > static_cast<double>(std::numeric_limits<T>::max()))
      return wrong;
    out = static_cast<T>(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!in.is_string()) return wrong;
    out = in.get_ref<const std::string&>();
  } else if constexpr (IsVector<T>::value) {
    if (!in.is_array()) return wrong;
    T items;
    const std::size_t count = std::min(in.size(), maxItems);
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      typename T::value_type item{};
      if (auto error = ReadValue(in[i], item, defaultMaxListItems)) {
        error->path = "[" + std::to_string(i) + "]" + error->path;
        return error;
      }
      items.push_back(std::move(item));
    }
    out = std::move(items);
  } else {
    static_assert(JsonMapped<T>, "field type has no JSON mapping");
    if (!in.is_object()) return wrong;
    return ReadRecordInto(in, out);
  }
  return std::nullopt;
}

template <class T>
nlohmann::json WriteValue(const T& value) {
  if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
    return nlohmann::json(value);
  } else if constexpr (IsVector<T>::value) {
    auto out = nlohmann::json::array();
    for (const auto& item : value) out.push_back(WriteValue(item));
    return out;
  } else {
    static_assert(JsonMapped<T>, "field type has no JSON mapping");
    return WriteRecordOf(value);
  }
}

template <class Record>
MapOutcome ReadRecordInto(const nlohmann::json& object, Record& record) {
  MapOutcome failure;
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              if (failure) return;
              auto found = object.find(field.name);
              if (found == object.end()) return;
              if (auto error = ReadValue(*found, record.*(field.member), field.maxItems)) {
                error->path = "." + std::string(field.name) + error->path;
                failure = std::move(error);
              }
            }(),
            ...);
      },
      JsonRecord<Record>::fields);
  return failure;
}

template <class Record>
nlohmann::json WriteRecordOf(const Record& record) {
  auto out = nlohmann::json::object();
  std::apply(
      [&](const auto&... field) {
        ((out[std::string(field.name)] = WriteValue(record.*(field.member))), ...);
      },
      JsonRecord<Record>::fields);
  return out;
}

}  // namespace json_detail

// Fills the fields named in `object`, in the order the record lists them. On failure the fields read
// before the one at fault keep their new values.
template <JsonMapped Record>
[[nodiscard]] JsonMapResult ReadRecord(const nlohmann::json& object, Record& record) {
  if (!object.is_object()) return {"the JSON value is not an object"};
  if (auto error = json_detail::ReadRecordInto(object, record)) {
    std::string_view path = error->path;
    if (!path.empty() && path.front() == '.') path.remove_prefix(1);
    return {std::string(path) + " must be " + std::string(error->expected)};
  }
  return {};
}

// Bounded parse of a JSON object onto a default record: the whole text must read, or there is no record.
template <JsonMapped Record>
[[nodiscard]] JsonResult<Record> ParseRecord(std::string_view text, const JsonLimits& limits = {}) {
  JsonResult<Record> result;
  auto parsed = ParseBounded(text, limits);
  if (!parsed) {
    result.error = std::move(parsed.error);
    return result;
  }
  Record record{};
  auto mapped = ReadRecord(*parsed.value, record);
  if (!mapped.ok()) {
    result.error = std::move(mapped.problem);
    return result;
  }
  result.value = std::move(record);
  return result;
}

template <JsonMapped Record>
[[nodiscard]] nlohmann::json WriteRecord(const Record& record) {
  return json_detail::WriteRecordOf(record);
}

}  // namespace cm
