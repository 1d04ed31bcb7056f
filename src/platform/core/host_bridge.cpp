// Host link: records and forwards outbound calls, bounds and queues inbound messages.
#include "platform/core/host_bridge.h"

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <utility>

namespace cm {
namespace {

// Names from the host as log lines show them: at most 64 bytes, and every byte that is not printable
// ASCII (or is a quote or backslash) as \xNN, so a hostile name can neither flood nor forge a line.
std::string Shown(std::string_view text) {
  constexpr std::size_t shown = 64;
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < shown; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\')
      out += static_cast<char>(byte);
    else
      out += fmt::format("\\x{:02x}", byte);
  }
  if (text.size() > shown) out += fmt::format("...({} bytes)", text.size());
  return out;
}

void LogDropped(std::string_view objectName, std::string_view method, std::string_view why) {
  Log::Write(fmt::format("host message to object \"{}\" method \"{}\" dropped: {}", Shown(objectName),
                         Shown(method), why));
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
    LogDropped(objectName, method, fmt::format("name over {} bytes", maxNameBytes));
    return false;
  }
  if (payload.size() > maxPayloadBytes) {
    LogDropped(objectName, method,
               fmt::format("payload of {} bytes is over {} bytes", payload.size(), maxPayloadBytes));
    return false;
  }
  if (inbound_.size() >= maxQueuedMessages) {
    LogDropped(objectName, method, fmt::format("{} messages already queued", inbound_.size()));
    return false;
  }
  inbound_.push_back({std::move(objectName), std::move(method), std::move(payload)});
  return true;
}

std::vector<HostMessage> HostBridge::takeInbound() { return std::exchange(inbound_, {}); }

void HostBridge::setReceiver(Ref<Component> receiver, std::vector<std::string> inboundMethods) {
  receiver_ = receiver;
  inboundMethods_ = std::move(inboundMethods);
}

Component* HostBridge::admit(const HostMessage& message) const {
  Component* receiver = receiver_.get();
  std::string_view why;
  if (!receiver || receiver->destroyed()) {
    why = "no receiver is registered";
  } else if (message.objectName != receiver->object().name() &&
             message.objectName != receiver->object().path()) {
    why = "the host may address only its receiver";
  } else if (std::find(inboundMethods_.begin(), inboundMethods_.end(), message.method) ==
             inboundMethods_.end()) {
    why = "not an operation the receiver takes from the host";
  } else if (!receiver->object().activeInHierarchy()) {
    why = "the receiver is inactive";
  } else {
    return receiver;
  }
  LogDropped(message.objectName, message.method, why);
  return nullptr;
}

void HostBridge::update(double realSeconds) {
  if (host_) host_->update(realSeconds, *this);
}

}  // namespace cm
