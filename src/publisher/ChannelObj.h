// The distribution channel as the host reports it: channel and platform values and the channel record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cm {

enum class Channel : std::int32_t {
  Null = 0,
  vivo = 1,
  huawei = 2,
  huawei_o = 3,
  huawei_blank = 4,
  test = 5,
  xiaomi = 6,
  oppo = 7,
  vivo_rpk = 8,
  vivo_o_rpk = 9,
  oppo_rpk = 10,
  oppo_o_rpk = 11,
  xiaomi_rpk = 12,
  xiaomi_o_rpk = 13,
  huawei_rpk = 14,
  huawei_o_rpk = 15,
  wx = 16,
  other = 17,
};

enum class Platform : std::int32_t {
  Android = 0,
  Ios = 1,
  WebGL = 2,
  Rpk = 3,
  Ohter = 4,
  Pc = 5,
  Null = 6,
};

// Names match the enumerator names exactly, case-sensitive, as the host writes them.
[[nodiscard]] std::optional<Channel> ChannelFromName(std::string_view name) noexcept;
[[nodiscard]] std::optional<Platform> PlatformFromName(std::string_view name) noexcept;
// The empty text for a value outside the enumeration.
[[nodiscard]] std::string_view ChannelName(Channel channel) noexcept;
[[nodiscard]] std::string_view PlatformName(Platform platform) noexcept;

struct ChannelObj {
  Channel initChannel = Channel::Null;
  std::string mail;  // customer-service address to show
  bool moreGames = false;
  bool ysclBtn = false;
  bool showMail = false;
  bool showAdIcon = false;
  bool showLogout = false;
  bool showExit = false;
  Platform platform = Platform::Null;

  ChannelObj() = default;
  ChannelObj(Channel channel, Platform onPlatform, std::string mailAddress, bool withMoreGames,
             bool withYsclBtn, bool withMail, bool withAdIcon, bool withLogout, bool withExit);

  bool operator==(const ChannelObj&) const = default;
};

struct ChannelUpdate {
  bool mayServe = false;  // handling goes on to serve the oldest waiting channel callback
  bool wasEmpty = false;  // empty payload: the stored fields are kept as they were
  std::string problem;    // why reading stopped; empty when it did not
};

// Reads the host's channel answer into `stored`, field by field in a fixed order; a missing member resets
// its field. A payload that is not a JSON object, a member of the wrong type or an unknown channel or
// platform name stops the reading there: fields already replaced keep their new values, the rest keep
// their old ones, and no callback may be served.
[[nodiscard]] ChannelUpdate ApplyChannelPayload(std::string_view payload, ChannelObj& stored);

}  // namespace cm
