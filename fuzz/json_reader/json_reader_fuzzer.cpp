// Fuzzes the bounded JSON reader: any text is refused or read, never thrown on, and kept within its bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz_check.h"
#include "platform/scene/json_reader.h"

namespace {

// Stops counting past `limit`, so a value that broke the bound cannot overflow the stack here.
int DepthOf(const nlohmann::json& value, int limit) {
  if (limit <= 0 || !value.is_structured()) return value.is_structured() ? 1 : 0;
  int deepest = 0;
  for (const auto& item : value) {
    const int depth = DepthOf(item, limit - 1);
    if (depth > deepest) deepest = depth;
  }
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A small depth bound, so inputs reach the refusal as well as the accepted side of it.
  const cm::JsonLimits limits{.maxBytes = 1u << 16, .maxDepth = 8};
  const cm::JsonParsed parsed = cm::ParseBounded(text, limits);
  if (!parsed) {
    CHECK(!parsed.error.empty());
    return 0;
  }
  const nlohmann::json& value = *parsed.value;
  CHECK(size <= limits.maxBytes);
  CHECK(DepthOf(value, limits.maxDepth + 1) <= limits.maxDepth);

  // Member access on whatever came back, with names the input itself carries.
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      (void)cm::MemberString(value, key);
      (void)cm::MemberBool(value, key);
      (void)cm::MemberNumber(value, key);
      (void)cm::MemberObject(value, key);
      (void)cm::MemberArray(value, key);
      const auto number = cm::MemberInt(value, key);
      if (number.present()) CHECK(member.is_number_integer());
    }
  }

  // What is written must read back, and write again to the same text.
  const std::string dumped = cm::DumpJson(value);
  const cm::JsonParsed again = cm::ParseBounded(dumped, {.maxBytes = std::size_t{1} << 20, .maxDepth = 64});
  CHECK(static_cast<bool>(again));
  CHECK(cm::DumpJson(*again.value) == dumped);
  return 0;
}
