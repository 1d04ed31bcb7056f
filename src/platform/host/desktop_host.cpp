// Desktop stand-in host: config loading and timed answers.
#include "platform/host/desktop_host.h"

#include "platform/core/log.h"
#include "platform/scene/json_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace cm {
namespace {

// Float sums of frame times fall a hair short of round delays; this keeps 10 x 0.1 s at 1 s.
constexpr double dueTolerance = 1e-9;

// Being noreturn lets callers use a value right after a failed check, and lets PayloadOf end on
// this call without a return.
[[noreturn]] void Fail(const std::string& source, std::string_view what) {
  throw std::runtime_error(fmt::format("{}: {}", source, what));
}

// An absent key gives 0. The finite test is needed beside the sign test because NaN < 0 is false;
// where only prefixes the key in the message.
double ReadDelay(const nlohmann::json& object, std::string_view key, const std::string& source,
                 std::string_view where) {
  auto delay = MemberNumber(object, key);
  if (delay.absent()) return 0.0;
  if (delay.wrongType() || !std::isfinite(delay.value) || delay.value < 0.0)
    Fail(source, fmt::format("\"{}{}\" must be a number of seconds >= 0", where, key));
  return delay.value;
}

// Object -> its JSON text, text -> verbatim; anything else is refused.
std::string PayloadOf(const nlohmann::json& value, std::string_view key, const std::string& source) {
  if (value.is_object()) return DumpJson(value);
  if (value.is_string()) return value.get<std::string>();
  Fail(source, fmt::format("\"{}\" must be an object or a text", key));
}

}  // namespace

// The path goes into source, so each parse error names the file as well as the key. Reading stops
// at the same byte limit the JSON limits set by default.
DesktopHost DesktopHost::FromFile(const std::string& path) {
  const std::string source = fmt::format("desktop host config '{}'", path);
  auto text = ReadTextBounded(path, JsonLimits{}.maxBytes);
  if (!text) Fail(source, text.error);
  return Parse(*text.value, source);
}

DesktopHost DesktopHost::FromJson(std::string_view text) { return Parse(text, "desktop host config"); }

// Checks the whole config while filling a local host, so a bad key throws before the caller gets
// anything. Sections write into one map keyed by host method, which makes their order matter: a
// later write replaces an earlier one.
DesktopHost DesktopHost::Parse(std::string_view text, const std::string& source) {
  auto parsed = ParseBounded(text);
  if (!parsed) Fail(source, parsed.error);
  const nlohmann::json& config = *parsed.value;
  if (!config.is_object()) Fail(source, "must be a JSON object");

  // A key read further down must also be listed here, or configs using it are refused before that
  // code is reached.
  static const char* const knownKeys[] = {"receiver",   "rewardedVideo", "answerDelay", "channel",
                                          "policyText", "nativeAd",      "iconAd",      "answers"};
  for (const auto& item : config.items()) {
    if (std::find(std::begin(knownKeys), std::end(knownKeys), item.key()) == std::end(knownKeys))
      Fail(source, fmt::format("unknown key \"{}\"", item.key()));
  }

  DesktopHost host;
  auto receiver = MemberString(config, "receiver");
  // An empty name is refused, while an absent one keeps the member's default.
  if (receiver.wrongType() || (receiver.present() && receiver.value.empty()))
    Fail(source, "\"receiver\" must be a scene object name");
  if (receiver.present()) host.receiver_ = receiver.value;

  // Read ahead of the sections that use it as their delay. The rewarded video does not: its own
  // delay falls back to 0.
  const double answerDelay = ReadDelay(config, "answerDelay", source, "");

  if (auto found = config.find("rewardedVideo"); found != config.end()) {
    const nlohmann::json& video = *found;
    if (!video.is_object()) Fail(source, "\"rewardedVideo\" must be an object");
    for (const auto& item : video.items()) {
      if (item.key() != "answer" && item.key() != "payload" && item.key() != "delay")
        Fail(source, fmt::format("unknown key \"rewardedVideo.{}\"", item.key()));
    }
    // Starts from the defaults; the optional keys below overwrite the method and payload only when
    // present.
    Answer answer{"callMsg", "ok", ReadDelay(video, "delay", source, "rewardedVideo.")};
    auto method = MemberString(video, "answer");
    if (method.wrongType() || (method.present() && method.value != "callMsg" && method.value != "callFail"))
      Fail(source, "\"rewardedVideo.answer\" must be \"callMsg\" or \"callFail\"");
    if (method.present()) answer.method = method.value;
    auto payload = MemberString(video, "payload");
    if (payload.wrongType()) Fail(source, "\"rewardedVideo.payload\" must be a text");
    if (payload.present()) answer.payload = payload.value;
    host.answers_["TestADShowVideo"] = answer;
    host.answers_["ADShowVideo"] = answer;
  }

  if (auto found = config.find("channel"); found != config.end()) {
    // Null has to be caught before PayloadOf, which accepts only objects and texts and would throw
    // on it.
    std::string payload = found->is_null() ? std::string() : PayloadOf(*found, "channel", source);
    host.answers_["onChannelInfo"] = {"callChannel", std::move(payload), answerDelay};
  }

  if (auto found = config.find("policyText"); found != config.end()) {
    if (!found->is_null() && !found->is_string()) Fail(source, "\"policyText\" must be a text or null");
    std::string payload = found->is_null() ? std::string("-1") : found->get<std::string>();
    host.answers_["YinSiZhengCeVal"] = {"callYSVal", std::move(payload), answerDelay};
  }

  // Unlike the channel, null is an error here and for iconAd, because the value goes straight to
  // PayloadOf.
  if (auto found = config.find("nativeAd"); found != config.end())
    host.answers_["ADShowNative"] = {"callNaviteData", PayloadOf(*found, "nativeAd", source), answerDelay};
  if (auto found = config.find("iconAd"); found != config.end())
    host.answers_["showIconNavtive"] = {"callIconNaviteData", PayloadOf(*found, "iconAd", source),
                                        answerDelay};

  if (auto found = config.find("answers"); found != config.end()) {
    if (!found->is_array()) Fail(source, "\"answers\" must be a list");
    // Runs after the named keys, so an entry with "on": "onChannelInfo" replaces the channel
    // answer; between two entries for the same method the later one wins.
    for (std::size_t i = 0; i < found->size(); ++i) {
      const nlohmann::json& entry = (*found)[i];
      const std::string where = fmt::format("answers[{}].", i);
      if (!entry.is_object()) Fail(source, fmt::format("\"answers[{}]\" must be an object", i));
      for (const auto& item : entry.items()) {
        if (item.key() != "on" && item.key() != "send" && item.key() != "payload" && item.key() != "delay")
          Fail(source, fmt::format("unknown key \"{}{}\"", where, item.key()));
      }
      auto on = MemberString(entry, "on");
      auto send = MemberString(entry, "send");
      if (!on.present() || on.value.empty())
        Fail(source, fmt::format("\"{}on\" must be a host method name", where));
      if (!send.present() || send.value.empty())
        Fail(source, fmt::format("\"{}send\" must be a receiver method name", where));
      auto payload = MemberString(entry, "payload");
      if (payload.wrongType()) Fail(source, fmt::format("\"{}payload\" must be a text", where));
      // Asking contains first separates an absent delay from a given 0: with answerDelay 2, an
      // entry without a delay waits 2 s and one with "delay": 0 waits none.
      const double delay = entry.contains("delay") ? ReadDelay(entry, "delay", source, where) : answerDelay;
      host.answers_[on.value] = {send.value, payload.value, delay};
    }
  }

  return host;
}

// Queues the configured answer instead of sending it, so even a zero delay waits for update to
// post it. Calls without an argument, or with no configured answer, are ignored silently.
void DesktopHost::invoke(const std::string& method, const std::optional<std::string>& argument) {
  if (!argument) return;
  auto found = answers_.find(method);
  if (found == answers_.end()) return;
  // When the queue is full the new answer is lost and those already waiting keep their place.
  if (pending_.size() >= maxPendingAnswers) {
    Log::Write(fmt::format("desktop host: answer to {} dropped, {} answers already waiting", method,
                           pending_.size()));
    return;
  }
  const Answer& answer = found->second;
  // The delay counts from now_, which moves only in update, so calls between two updates share one
  // start time. The texts are copied because the same answer serves later calls too.
  pending_.push_back({now_ + answer.delay, nextOrder_++, answer.method, answer.payload});
}

// Advances the clock, takes the due answers out of the queue, then posts them sorted.
void DesktopHost::update(double realSeconds, HostBridge& bridge) {
  // A NaN added once would stay in now_ and make the comparison below false for each answer,
  // releasing them all at once. Negative steps are skipped so the clock cannot run backwards.
  if (std::isfinite(realSeconds) && realSeconds > 0.0) now_ += realSeconds;
  auto notDue = [this](const Pending& p) { return p.due > now_ + dueTolerance; };
  // Due answers move to the front and the rest keep their relative order, so a single range can be
  // cut off.
  auto firstNotDue =
      std::stable_partition(pending_.begin(), pending_.end(), [&](const Pending& p) { return !notDue(p); });
  // The due answers leave pending_ before any is posted, so the posting loop does not depend on
  // that vector staying unchanged.
  std::vector<Pending> due(std::make_move_iterator(pending_.begin()), std::make_move_iterator(firstNotDue));
  pending_.erase(pending_.begin(), firstNotDue);
  // One long frame can release several answers: with delays of 2 s and 0.5 s asked for together
  // and a 3 s step, the 0.5 s one goes first. Equal due times fall back to the order of the calls.
  std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  for (auto& answer : due) bridge.post(receiver_, std::move(answer.method), std::move(answer.payload));
}

}  // namespace cm
