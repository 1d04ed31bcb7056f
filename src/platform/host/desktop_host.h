// Stand-in for the app's host on the desktop: answers host calls as configured, after real-time delays.
#pragma once

#include "platform/core/host_bridge.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cm {

// Configured from a JSON object; every key is optional and an unknown key is an error:
//   {
//     "receiver": "ClientIdeMessage",   scene object all answers are addressed to (this is the default)
//     "rewardedVideo": {"answer": "callMsg", "payload": "ok", "delay": 1.0},
//                                       answers "TestADShowVideo" and "ADShowVideo"; "answer" is
//                                       "callMsg" (default) or "callFail", "payload" defaults to "ok",
//                                       "delay" is real seconds >= 0 (default 0)
//     "answerDelay": 0.0,               real seconds before every other answer (default 0)
//     "channel": {...},                 "onChannelInfo" -> callChannel with this object as JSON text;
//                                       a text is sent verbatim, null sends the empty payload
//     "policyText": "...",              "YinSiZhengCeVal" -> callYSVal with the text; null sends "-1"
//     "nativeAd": {...},                "ADShowNative" -> callNaviteData with the object as JSON text
//     "iconAd": {...},                  "showIconNavtive" -> callIconNaviteData likewise
//     "answers": [                      any other answer, e.g. the ad mask after a quit dialog:
//       {"on": "ADShowQuit", "send": "abMask", "payload": "", "delay": 0.5}
//     ]                                 "payload" defaults to "", "delay" to "answerDelay"
//   }
// Answers go through the bridge like a device's, so one addressed to anything but the registered
// receiver and its inbound operations is logged and dropped on delivery, whatever the config names.
// An absent key leaves its call unanswered; the default config answers nothing. An "answers" entry
// replaces a named key's answer to the same method. Only the one-text form
// of a method is answered, each time it is called. Ad payloads may also be texts, sent verbatim, so a
// run can feed malformed data to the game.
class DesktopHost final : public HostActivity {
 public:
  // Answers asked for beyond this many waiting ones are dropped with a log line.
  static constexpr std::size_t maxPendingAnswers = HostBridge::maxQueuedMessages;

  // Both throw std::runtime_error with a message naming the source and the key at fault.
  [[nodiscard]] static DesktopHost FromFile(const std::string& path);
  [[nodiscard]] static DesktopHost FromJson(std::string_view text);

  void invoke(const std::string& method, const std::optional<std::string>& argument) override;
  // Answers whose delay has run out by now are posted to `bridge` in the order they fell due.
  void update(double realSeconds, HostBridge& bridge) override;

  [[nodiscard]] const std::string& receiver() const noexcept { return receiver_; }
  [[nodiscard]] std::size_t pendingAnswers() const noexcept { return pending_.size(); }

 private:
  struct Answer {
    std::string method;
    std::string payload;
    double delay = 0.0;
  };
  struct Pending {
    double due = 0.0;
    std::uint64_t order = 0;
    std::string method;
    std::string payload;
  };

  static DesktopHost Parse(std::string_view text, const std::string& source);

  std::string receiver_ = "ClientIdeMessage";
  std::map<std::string, Answer, std::less<>> answers_;  // by the host method that triggers them
  double now_ = 0.0;                                    // real seconds since creation
  std::uint64_t nextOrder_ = 0;
  std::vector<Pending> pending_;
};

}  // namespace cm
