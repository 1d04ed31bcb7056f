// Bounded JSON reading and parsing, and typed member access.
#include "platform/scene/json_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <limits>
#include <string_view>

namespace cm {
namespace {

// Thrown from the parser callback to stop at the first container past the depth bound.
struct TooDeep {};

}  // namespace

// Two cheap checks on the raw text come before the parse. Every way out leaves either a value or a
// non-empty error, which is what lets callers test the result as a bool.
JsonParsed ParseBounded(std::string_view text, const JsonLimits& limits) {
  JsonParsed result;
  if (text.size() > limits.maxBytes) {
    result.error =
        fmt::format("JSON text of {} bytes is over the bound of {} bytes", text.size(), limits.maxBytes);
    return result;
  }
  // The parser takes a NUL for the end of the text, so whatever follows one would go unread.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    result.error = fmt::format("JSON text has a NUL byte at offset {}", nul);
    return result;
  }
  const int maxDepth = limits.maxDepth;
  // With maxDepth 2, "[[1]]" starts its arrays at depths 0 and 1 and passes, while the third array
  // of "[[[1]]]" starts at depth 2 and throws. Returning false instead would only drop that
  // container and parse on through the rest of it.
  auto guard = [maxDepth](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    // `depth` counts the containers around the one that starts here.
    if ((event == nlohmann::json::parse_event_t::object_start ||
         event == nlohmann::json::parse_event_t::array_start) &&
        depth >= maxDepth)
      throw TooDeep{};
    return true;
  };
  // TooDeep is not a std::exception, so it needs its own handler to get its own message.
  // parse_error has to be caught ahead of std::exception, its base. Its byte count starts at 1, so
  // the offset reported for trailing text is one lower: byte 4 becomes offset 3.
  try {
    result.value = nlohmann::json::parse(text.begin(), text.end(), guard);
  } catch (const TooDeep&) {
    result.error = fmt::format("JSON nests deeper than {} levels", maxDepth);
  } catch (const nlohmann::json::parse_error& e) {
    // A complete value with more after it reads as "expected end of input".
    if (std::string_view(e.what()).find("; expected end of input") != std::string_view::npos)
      result.error = fmt::format("text after the JSON value, at offset {}", e.byte > 0 ? e.byte - 1 : 0);
    else
      result.error = fmt::format("not valid JSON: {}", e.what());
  } catch (const std::exception& e) {
    result.error = fmt::format("not valid JSON: {}", e.what());
  } catch (...) {
    result.error = "not valid JSON";
  }
  if (!result.error.empty()) result.value.reset();
  return result;
}

JsonResult<std::string> ReadTextBounded(const std::string& path, std::size_t maxBytes) {
  JsonResult<std::string> result;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    result.error = "cannot open the file";
    return result;
  }
  // One byte past the bound tells an oversized file from one exactly at it.
  const std::size_t readLimit = maxBytes < std::numeric_limits<std::size_t>::max() ? maxBytes + 1 : maxBytes;
  std::string text;
  char buffer[4096];
  while (text.size() < readLimit) {
    const std::size_t want = std::min(sizeof buffer, readLimit - text.size());
    file.read(buffer, static_cast<std::streamsize>(want));
    const auto got = file.gcount();
    // A short read at the end of the file still reports the bytes it got, which are appended
    // first; the next read gets 0 and ends the loop. An empty file therefore gives an empty text,
    // not an error here.
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  // Tests bad() and not fail(), because simply running into the end of the file sets the fail bit.
  if (file.bad()) {
    result.error = "cannot read the file";
  } else if (text.size() > maxBytes) {
    result.error = fmt::format("larger than the bound of {} bytes", maxBytes);
  } else {
    result.value = std::move(text);
  }
  return result;
}

JsonParsed ParseBoundedFile(const std::string& path, const JsonLimits& limits) {
  auto text = ReadTextBounded(path, limits.maxBytes);
  if (!text) {
    JsonParsed result;
    result.error = std::move(text.error);
    return result;
  }
  return ParseBounded(*text.value, limits);
}

namespace {

// The accept callbacks write their output only after the type and range have passed, so a
// WrongType result still holds the default value: an empty text, false, 0 or a null pointer.
template <class T, class Accept>
Member<T> Lookup(const nlohmann::json& object, std::string_view name, Accept accept) {
  Member<T> out;
  if (!object.is_object()) return out;
  auto found = object.find(name);
  if (found == object.end()) return out;
  out.status = accept(*found, out.value) ? MemberStatus::Present : MemberStatus::WrongType;
  return out;
}

}  // namespace

Member<std::string> MemberString(const nlohmann::json& object, std::string_view name) {
  return Lookup<std::string>(object, name, [](const nlohmann::json& v, std::string& out) {
    if (!v.is_string()) return false;
    out = v.get_ref<const std::string&>();
    return true;
  });
}

Member<bool> MemberBool(const nlohmann::json& object, std::string_view name) {
  return Lookup<bool>(object, name, [](const nlohmann::json& v, bool& out) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
  });
}

Member<std::int32_t> MemberInt(const nlohmann::json& object, std::string_view name) {
  return Lookup<std::int32_t>(object, name, [](const nlohmann::json& v, std::int32_t& out) {
    // The unsigned test must come first: is_number_integer() is true for unsigned values as well,
    // and reading a huge one as int64 would turn it negative and could let it pass the range
    // check. 3000000000 is refused here, and -5 goes through the signed branch.
    if (v.is_number_unsigned()) {
      auto n = v.get<std::uint64_t>();
      if (!std::in_range<std::int32_t>(n)) return false;
      out = static_cast<std::int32_t>(n);
      return true;
    }
    if (v.is_number_integer()) {
      auto n = v.get<std::int64_t>();
      if (!std::in_range<std::int32_t>(n)) return false;
      out = static_cast<std::int32_t>(n);
      return true;
    }
    return false;
  });
}

Member<double> MemberNumber(const nlohmann::json& object, std::string_view name) {
  // Integers are accepted too and converted; beyond 2^53 the double may be a rounded value.
  return Lookup<double>(object, name, [](const nlohmann::json& v, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return true;
  });
}

Member<const nlohmann::json*> MemberObject(const nlohmann::json& object, std::string_view name) {
  return Lookup<const nlohmann::json*>(object, name, [](const nlohmann::json& v, const nlohmann::json*& out) {
    if (!v.is_object()) return false;
    out = &v;
    return true;
  });
}

Member<const nlohmann::json*> MemberArray(const nlohmann::json& object, std::string_view name) {
  return Lookup<const nlohmann::json*>(object, name, [](const nlohmann::json& v, const nlohmann::json*& out) {
    if (!v.is_array()) return false;
    out = &v;
    return true;
  });
}

std::string DumpJson(const nlohmann::json& value) {
  // An indent of -1 puts everything on one line, and the false leaves non-ASCII characters as they
  // are instead of escaping them.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace cm
