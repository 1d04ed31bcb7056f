// Local time from the machine, or the date a run set.
#include "platform/core/calendar_clock.h"

#include <ctime>

#include <fmt/format.h>

namespace cm {

namespace chr = std::chrono;

// Supplies local time, either frozen at a set date or converted from the machine clock, and
// translates dates to and from ISO text. today is derived from now, so setDate governs both.
chr::local_seconds CalendarClock::now() const {
  if (fixed_) return *fixed_;
  const std::time_t t = chr::system_clock::to_time_t(chr::system_clock::now());
  std::tm local{};
  localtime_r(&t, &local);
  // std::tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 1 is February 2024.
  const chr::year_month_day date{chr::year(local.tm_year + 1900),
                                 chr::month(static_cast<unsigned>(local.tm_mon + 1)),
                                 chr::day(static_cast<unsigned>(local.tm_mday))};
  return chr::local_days(date) + chr::hours(local.tm_hour) + chr::minutes(local.tm_min) +
         chr::seconds(local.tm_sec);
}

// floor rounds towards the earlier day, which stays correct for times before 1970.
chr::year_month_day CalendarClock::today() const { return chr::year_month_day(chr::floor<chr::days>(now())); }

void CalendarClock::setDate(chr::year_month_day date, chr::seconds timeOfDay) {
  fixed_ = chr::local_days(date) + timeOfDay;
}

std::optional<chr::year_month_day> ParseIsoDate(std::string_view text) {
  // The length test comes first, so every fixed index used below is in bounds.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto digits = [&](std::size_t from, std::size_t count, int& out) {
    out = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  int y = 0, m = 0, d = 0;
  if (!digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d)) return std::nullopt;
  const chr::year_month_day date{chr::year(y), chr::month(static_cast<unsigned>(m)),
                                 chr::day(static_cast<unsigned>(d))};
  // Digits alone are not enough: "2023-02-29" gets this far and is rejected here.
  if (!date.ok()) return std::nullopt;
  return date;
}

std::string FormatIsoDate(chr::year_month_day date) {
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                     static_cast<unsigned>(date.day()));
}

}  // namespace cm
