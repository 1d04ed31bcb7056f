// One day of the sign-in cycle and the "SignInArr" text the cycle is stored as.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/scene/json_reader.h"

namespace cm {

struct SignInDate {
  std::string dateVal;  // "yyyy-MM-dd"
  bool sign = false;    // claimed

  bool operator==(const SignInDate&) const = default;
};

template <>
struct JsonRecord<SignInDate> {
  static constexpr auto fields =
      std::make_tuple(MapField("dateVal", &SignInDate::dateVal), MapField("sign", &SignInDate::sign));
};

inline constexpr std::size_t signInDays = 7;

struct SignInCycleRead {
  std::vector<SignInDate> days;  // at most signInDays, the sound ones from the start
  std::string problem;           // what was wrong with the stored text; empty when nothing was
};

// The stored text read as far as it is sound: records are taken in order until the first that is not
// an object with a text "dateVal" and a boolean "sign"; the first record's date must be an exact
// "yyyy-MM-dd", since the whole cycle counts from it. Records past the seventh are ignored. A text that
// is not the format at all reads as no cycle.
[[nodiscard]] SignInCycleRead ReadSignInArr(std::string_view text);
// Compact, "dateVal" before "sign"; an empty list is {"target":[]}.
[[nodiscard]] std::string WriteSignInArr(const std::vector<SignInDate>& days);

// A record's date read leniently: year, month and day as numbers separated by '-' or '/', the month and
// day with one or two digits, spaces around allowed. Null when it names no calendar day.
[[nodiscard]] std::optional<std::chrono::year_month_day> ParseLenientDate(std::string_view text);

// Whole days from the first record's midnight to now, truncated toward zero: negative only when now
// lies more than a day before the cycle.
[[nodiscard]] int CycleDayOf(std::chrono::year_month_day first, std::chrono::local_seconds now);

}  // namespace cm
