// The engine's side of the link to the app's host: outbound calls and queued inbound messages.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ref.h"

namespace cm {

class Component;
class HostBridge;

// What the host answers through: the publisher's activity on a device, a stand-in on the desktop.
class HostActivity {
 public:
  virtual ~HostActivity() = default;

  // A call without argument (nullopt) reaches a different method than the one-text call of that name.
  virtual void invoke(const std::string& method, const std::optional<std::string>& argument) = 0;
  // Real (unscaled) time passes here; a host posts its due answers to `bridge`.
  virtual void update(double realSeconds, HostBridge& bridge);
};

struct HostCall {
  std::string method;
  std::optional<std::string> argument;

  bool operator==(const HostCall&) const = default;
};

struct HostMessage {
  std::string objectName;  // the scene object the host addresses
  std::string method;
  std::string payload;

  bool operator==(const HostMessage&) const = default;
};

class HostBridge {
 public:
  // Host messages are outside input; beyond these bounds they are dropped with a log line.
  static constexpr std::size_t maxQueuedMessages = 1024;
  static constexpr std::size_t maxPayloadBytes = std::size_t{1} << 20;
  static constexpr std::size_t maxNameBytes = 256;  // object and method names

  // Replaces any host installed before; nullptr leaves the bridge recording calls only.
  void install(std::unique_ptr<HostActivity> host);
  [[nodiscard]] HostActivity* host() const noexcept { return host_.get(); }

  // Returns at once; answers come later through post().
  void call(std::string method, std::optional<std::string> argument);
  // Every call so far, in order.
  [[nodiscard]] const std::vector<HostCall>& calls() const noexcept { return calls_; }
  void clearCalls() noexcept { calls_.clear(); }

  // Returns false when the message was dropped.
  bool post(std::string objectName, std::string method, std::string payload);
  // Hands over the queued messages, oldest first, and empties the queue.
  [[nodiscard]] std::vector<HostMessage> takeInbound();

  // The host may address one component, on its object's name or path, and only the operations it
  // lists here; the receiver registers itself, so the engine knows no gameplay names. Replaces any
  // receiver registered before. Until one is, every message is dropped.
  void setReceiver(Ref<Component> receiver, std::vector<std::string> inboundMethods);
  // The component a message may reach, or nullptr after a log line saying why it was dropped.
  [[nodiscard]] Component* admit(const HostMessage& message) const;
  [[nodiscard]] std::size_t queuedMessages() const noexcept { return inbound_.size(); }

  void update(double realSeconds);

 private:
  std::unique_ptr<HostActivity> host_;
  std::vector<HostCall> calls_;
  std::vector<HostMessage> inbound_;
  Ref<Component> receiver_;
  std::vector<std::string> inboundMethods_;
};

}  // namespace cm
