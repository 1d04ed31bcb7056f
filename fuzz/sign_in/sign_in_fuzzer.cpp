// Fuzzes the stored sign-in cycle: any "SignInArr" text is read as far as it is sound, never thrown
// on, and what is written back reads back the same.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "publisher/SignInDate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const cm::SignInCycleRead read = cm::ReadSignInArr(text);
  CHECK(read.days.size() <= cm::signInDays);
  // A short cycle is always reported; a whole one may be clean.
  if (!read.days.empty() && read.days.size() < cm::signInDays) CHECK(!read.problem.empty());
  if (read.days.empty()) return 0;

  // The first date is exact, so the cycle can be counted from it.
  const auto first = cm::ParseLenientDate(read.days.front().dateVal);
  CHECK(first.has_value());
  const auto now = std::chrono::local_days{*first} + std::chrono::hours(36);
  CHECK(cm::CycleDayOf(*first, now) == 1);
  for (const cm::SignInDate& day : read.days) (void)cm::ParseLenientDate(day.dateVal);

  // Written and read again, the sound records come back as they were.
  const cm::SignInCycleRead again = cm::ReadSignInArr(cm::WriteSignInArr(read.days));
  CHECK(again.days == read.days);
  CHECK(again.problem.empty() == (read.days.size() == cm::signInDays));
  return 0;
}
