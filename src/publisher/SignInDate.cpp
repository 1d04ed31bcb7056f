// Reading and writing the stored sign-in cycle without trusting what the profile holds.
#include "publisher/SignInDate.h"

#include "platform/core/calendar_clock.h"
#include "publisher/Serialization.h"

namespace cm {

namespace chr = std::chrono;

namespace {

// A cycle is seven short records; anything much larger is not ours.
constexpr JsonLimits signInLimits{64 * 1024, 8};

}  // namespace

// Each way out keeps the records accepted so far, so days and problem can both be filled: a
// damaged fourth record returns three days and a problem naming record 4. An empty text returns no
// days and no problem, which tells a profile without a cycle from a damaged one.
SignInCycleRead ReadSignInArr(std::string_view text) {
  SignInCycleRead out;
  if (text.empty()) return out;
  auto parsed = ParseBounded(text, signInLimits);
  if (!parsed) {
    out.problem = parsed.error;
    return out;
  }
  auto list = MemberArray(*parsed.value, "target");
  if (!list.present()) {
    out.problem = "no \"target\" list";
    return out;
  }
  for (const nlohmann::json& item : *list.value) {
    if (out.days.size() == signInDays) {
      out.problem = "more than seven records";
      break;
    }
    auto date = MemberString(item, "dateVal");
    auto sign = MemberBool(item, "sign");
    if (!date.present() || !sign.present()) {
      out.problem = "record " + std::to_string(out.days.size() + 1) + " is damaged";
      break;
    }
    // Only the first date is held to the exact form; later ones are kept as they stand, and
    // isToday reads them leniently.
    if (out.days.empty() && !ParseIsoDate(date.value)) {
      out.problem = "the first date \"" + date.value + "\" is not yyyy-MM-dd";
      break;
    }
    out.days.push_back({date.value, sign.value});
  }
  // An earlier problem is not overwritten, and an empty list is no problem, since that is how a
  // finished cycle is stored.
  if (out.problem.empty() && out.days.size() < signInDays && !out.days.empty())
    out.problem = "only " + std::to_string(out.days.size()) + " records";
  return out;
}

std::string WriteSignInArr(const std::vector<SignInDate>& days) {
  return DumpJson(WriteRecord(Serialization<SignInDate>(days)));
}

std::optional<chr::year_month_day> ParseLenientDate(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  int parts[3] = {0, 0, 0};
  std::size_t at = 0;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (at >= text.size() || (text[at] != '-' && text[at] != '/')) return std::nullopt;
      ++at;
    }
    const std::size_t from = at;
    // The cap on digits makes an overlong part fail at the next separator: in "2024-001-05" the
    // month stops after "00" and the following '1' is neither '-' nor '/'.
    const std::size_t most = part == 0 ? 4 : 2;
    while (at < text.size() && at - from < most && text[at] >= '0' && text[at] <= '9')
      parts[part] = parts[part] * 10 + (text[at++] - '0');
    if (at == from || (part == 0 && at - from != 4)) return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  const chr::year_month_day date{chr::year(parts[0]), chr::month(static_cast<unsigned>(parts[1])),
                                 chr::day(static_cast<unsigned>(parts[2]))};
  // The digits alone would let month 13 or 30 February through; ok() turns them down.
  if (!date.ok()) return std::nullopt;
  return date;
}

int CycleDayOf(chr::year_month_day first, chr::local_seconds now) {
  // Counted from the first day's midnight: 36 hours later is 129600 / 86400 = 1, while 12 hours
  // before it still gives 0.
  const chr::seconds since = now - chr::local_seconds(chr::local_days(first));
  return static_cast<int>(since.count() / chr::seconds(chr::days(1)).count());
}

}  // namespace cm
