// Channel and platform names and the channel record.
#include "publisher/ChannelObj.h"

#include <array>
#include <utility>

namespace cm {
namespace {

// Indexed by value.
constexpr std::array<std::string_view, 18> channelNames = {
    "Null",       "vivo",         "huawei",     "huawei_o",     "huawei_blank", "test",
    "xiaomi",     "oppo",         "vivo_rpk",   "vivo_o_rpk",   "oppo_rpk",     "oppo_o_rpk",
    "xiaomi_rpk", "xiaomi_o_rpk", "huawei_rpk", "huawei_o_rpk", "wx",           "other"};
constexpr std::array<std::string_view, 7> platformNames = {"Android", "Ios", "WebGL", "Rpk",
                                                           "Ohter",   "Pc",  "Null"};

template <class Enum, std::size_t N>
std::optional<Enum> FromName(const std::array<std::string_view, N>& names, std::string_view name) noexcept {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<Enum>(i);
  return std::nullopt;
}

template <class Enum, std::size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, Enum value) noexcept {
  auto index = static_cast<std::int32_t>(value);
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

}  // namespace cm
