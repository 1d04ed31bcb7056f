// Host link: records and forwards outbound calls, bounds and queues inbound messages.
#include "platform/core/host_bridge.h"

#include "platform/core/log.h"

#include <fmt/format.h>

#include <utility>

namespace cm {
namespace {

// Keeps log lines short when a name is oversized; cuts on a UTF-8 character boundary.
std::string_view Clip(std::string_view text) {
  constexpr std::size_t shown = 64;
  if (text.size() <= shown) return text;
  std::size_t end = shown;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

void HostActivity::update(double, HostBridge&) {}

void HostBridge::install(std::unique_ptr<HostActivity> host) { host_ = std::move(host); }

void HostBridge::call(std::string method, std::optional<std::string> argument) {
  calls_.push_back({std::move(method), std::move(argument)});
  if (!host_) return;
  // A copy, since a host may call back into the bridge and grow calls_.
  HostCall sent = calls_.back();
  host_->invoke(sent.method, sent.argument);
}

bool HostBridge::post(std::string objectName, std::string method, std::string payload) {
  if (objectName.size() > maxNameBytes || method.size() > maxNameBytes) {
    Log::Write(fmt::format("host message {}.{} dropped: name over {} bytes", Clip(objectName), Clip(method),
                           maxNameBytes));
    return false;
  }
  if (payload.size() > maxPayloadBytes) {
    Log::Write(fmt::format("host message {}.{} dropped: payload of {} bytes is over {} bytes", objectName,
                           method, payload.size(), maxPayloadBytes));
    return false;
  }
  if (inbound_.size() >= maxQueuedMessages) {
    Log::Write(fmt::format("host message {}.{} dropped: {} messages already queued", objectName, method,
                           inbound_.size()));
    return false;
  }
  inbound_.push_back({std::move(objectName), std::move(method), std::move(payload)});
  return true;
}

std::vector<HostMessage> HostBridge::takeInbound() { return std::exchange(inbound_, {}); }

void HostBridge::update(double realSeconds) {
  if (host_) host_->update(realSeconds, *this);
}

}  // namespace cm
