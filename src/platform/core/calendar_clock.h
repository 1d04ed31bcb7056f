// The local date and time the game reads; tests and runs may set the date instead of the machine's.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace cm {

class CalendarClock {
 public:
  // Local wall time as seconds from 1970-01-01 00:00 of the local calendar.
  [[nodiscard]] std::chrono::local_seconds now() const;
  [[nodiscard]] std::chrono::year_month_day today() const;

  // A set date stands still at that time of day (noon unless given), so a run that crosses no day
  // behaves the same whenever it runs.
  void setDate(std::chrono::year_month_day date, std::chrono::seconds timeOfDay = std::chrono::hours(12));
  void useMachineClock() { fixed_.reset(); }
  [[nodiscard]] bool isSet() const { return fixed_.has_value(); }

 private:
  std::optional<std::chrono::local_seconds> fixed_;
};

// Exactly "yyyy-MM-dd": four digits, two, two, and a day the calendar has.
[[nodiscard]] std::optional<std::chrono::year_month_day> ParseIsoDate(std::string_view text);
[[nodiscard]] std::string FormatIsoDate(std::chrono::year_month_day date);

}  // namespace cm
