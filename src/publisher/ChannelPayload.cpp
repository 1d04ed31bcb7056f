// Channel answer reading.
#include "publisher/ChannelPayload.h"

#include "platform/json_reader.h"

#include <fmt/format.h>

namespace cm {
namespace {

// Turns the host's JSON answer into channel fields and a verdict on whether a waiting callback may
// go ahead. ApplyChannelPayload reads the channel name, mail, six flags and platform in that order
// and writes each into stored once it has passed its check. A failed check returns through Stop
// with the reason. There is no rollback, so look at mayServe before relying on the record as a
// whole.
ChannelUpdate Stop(std::string problem) { return {false, false, std::move(problem)}; }

}  // namespace

ChannelUpdate ApplyChannelPayload(std::string_view payload, ChannelObj& stored) {
  if (payload.empty()) return {true, true, {}};

  auto parsed = ParseBounded(payload);
  if (!parsed) return Stop(parsed.error);
  const nlohmann::json& object = *parsed.value;
  if (!object.is_object()) return Stop("channel payload is not a JSON object");

  auto channelName = MemberString(object, "channelName");
  if (channelName.wrongType()) return Stop("\"channelName\" is not a text");
  if (channelName.absent()) {
    stored.initChannel = Channel::Null;
  } else {
    // The match is case-sensitive: "Vivo" is not "vivo" and stops the reading with nothing changed
    // yet.
    auto channel = ChannelFromName(channelName.value);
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
  for (const auto& [name, field] : flags) {
    auto flag = MemberBool(object, name);
    if (flag.wrongType()) return Stop(fmt::format("\"{}\" is not a boolean", name));
    stored.*field = flag.value;
  }

  auto platformName = MemberString(object, "platform");
  if (platformName.wrongType()) return Stop("\"platform\" is not a text");
  if (platformName.absent()) {
    // A missing platform is accepted and counts as Null; it does not block the callback.
    stored.platform = Platform::Null;
  } else {
    auto platform = PlatformFromName(platformName.value);
    if (!platform) return Stop(fmt::format("unknown platform \"{}\"", platformName.value));
    stored.platform = *platform;
  }
  return {true, false, {}};
}

}  // namespace cm
