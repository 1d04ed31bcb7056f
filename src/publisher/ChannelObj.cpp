// Channel and platform names, the channel record and reading the host's channel answer.
#include "publisher/ChannelObj.h"

#include "platform/scene/json_reader.h"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace cm {
namespace {

// Indexed by value.
constexpr std::array<std::string_view, 18> channelNames = {
    "Null",       "vivo",         "huawei",     "huawei_o",     "huawei_blank", "test",
    "xiaomi",     "oppo",         "vivo_rpk",   "vivo_o_rpk",   "oppo_rpk",     "oppo_o_rpk",
    "xiaomi_rpk", "xiaomi_o_rpk", "huawei_rpk", "huawei_o_rpk", "wx",           "other"};
// The position is the enumerator's value, so the order must follow Platform: "Pc" is at index 5,
// which is Platform::Pc.
constexpr std::array<std::string_view, 7> platformNames = {"Android", "Ios", "WebGL", "Rpk",
                                                           "Ohter",   "Pc",  "Null"};

// Scans for an exact match and turns the index into the enumerator. "Null" is a listed name and
// gives a value; only a text outside the table, such as the empty one, gives nullopt.
template <class Enum, std::size_t N>
std::optional<Enum> FromName(const std::array<std::string_view, N>& names, std::string_view name) noexcept {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<Enum>(i);
  return std::nullopt;
}

template <class Enum, std::size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, Enum value) noexcept {
  auto index = static_cast<std::int32_t>(value);
  // A cast from an integer can hold a value outside the table. For channels, 17 gives "other",
  // while 18 and -1 give the empty text.
  if (index < 0 || static_cast<std::size_t>(index) >= N) return {};
  return names[static_cast<std::size_t>(index)];
}

}  // namespace

std::optional<Channel> ChannelFromName(std::string_view name) noexcept {
  return FromName<Channel>(channelNames, name);
}
std::optional<Platform> PlatformFromName(std::string_view name) noexcept {
  return FromName<Platform>(platformNames, name);
}
std::string_view ChannelName(Channel channel) noexcept { return NameOf(channelNames, channel); }
std::string_view PlatformName(Platform platform) noexcept { return NameOf(platformNames, platform); }

// The six flags are adjacent bools, so swapping two arguments still compiles; check their order at
// each call.
ChannelObj::ChannelObj(Channel channel, Platform onPlatform, std::string mailAddress, bool withMoreGames,
                       bool withYsclBtn, bool withMail, bool withAdIcon, bool withLogout, bool withExit)
    : initChannel(channel),
      mail(std::move(mailAddress)),
      moreGames(withMoreGames),
      ysclBtn(withYsclBtn),
      showMail(withMail),
      showAdIcon(withAdIcon),
      showLogout(withLogout),
      showExit(withExit),
      platform(onPlatform) {}

namespace {

// Leaves mayServe and wasEmpty false, so every early stop also keeps the waiting callback from
// being served.
ChannelUpdate Stop(std::string problem) { return {false, false, std::move(problem)}; }

}  // namespace

ChannelUpdate ApplyChannelPayload(std::string_view payload, ChannelObj& stored) {
  // An empty payload is not a failure: nothing is changed, yet the waiting callback may be served
  // with the stored values.
  if (payload.empty()) return {true, true, {}};

  auto parsed = ParseBounded(payload);
  if (!parsed) return Stop(parsed.error);
  // Refers into parsed, which therefore has to live until the last member is read.
  const nlohmann::json& object = *parsed.value;
  if (!object.is_object()) return Stop("channel payload is not a JSON object");

  auto channelName = MemberString(object, "channelName");
  if (channelName.wrongType()) return Stop("\"channelName\" is not a text");
  // A missing name and an unknown name differ: the first resets the channel to Null and reading
  // goes on, the second stops it.
  if (channelName.absent()) {
    stored.initChannel = Channel::Null;
  } else {
    auto channel = ChannelFromName(channelName.value);
    // Checked before the assignment, so an unknown channel leaves the whole record as it was.
    if (!channel) return Stop(fmt::format("unknown channel \"{}\"", channelName.value));
    stored.initChannel = *channel;
  }

  auto mail = MemberString(object, "mail");
  if (mail.wrongType()) return Stop("\"mail\" is not a text");
  stored.mail = mail.value;

  // The order the host's flags are read in decides which survive a bad member.
  const std::pair<const char*, bool ChannelObj::*> flags[] = {
      {"moreGames", &ChannelObj::moreGames}, {"ysclBtn", &ChannelObj::ysclBtn},
      {"showMail", &ChannelObj::showMail},   {"showAdIcon", &ChannelObj::showAdIcon},
      {"showExit", &ChannelObj::showExit},   {"showLogout", &ChannelObj::showLogout}};
  // If "showMail" holds a text, moreGames and ysclBtn are already new, while showMail, showAdIcon,
  // showExit, showLogout and the platform keep their old values.
  for (const auto& [name, field] : flags) {
    auto flag = MemberBool(object, name);
    if (flag.wrongType()) return Stop(fmt::format("\"{}\" is not a boolean", name));
    // Writes through a pointer to member, so a further flag needs only another row in the table
    // above.
    stored.*field = flag.value;
  }

  auto platformName = MemberString(object, "platform");
  if (platformName.wrongType()) return Stop("\"platform\" is not a text");
  if (platformName.absent()) {
    stored.platform = Platform::Null;
  } else {
    auto platform = PlatformFromName(platformName.value);
    // By now the channel, mail and flags are replaced, and they stay so although the result
    // reports a problem.
    if (!platform) return Stop(fmt::format("unknown platform \"{}\"", platformName.value));
    stored.platform = *platform;
  }
  return {true, false, {}};
}

}  // namespace cm
