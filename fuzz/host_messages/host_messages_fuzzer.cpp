// Fuzzes what the host sends: messages posted through the bridge and delivered to the game's receiver.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "publisher/AdPanels.h"
#include "publisher/ClientIdeMessage.h"
#include "publisher/NuvikNaviteAdData.h"

namespace {

// The game's panels live in scenes not built yet; these stand in and read every field they are given.
std::size_t Touch(const cm::NuvikNaviteAdData& data) {
  // A five-letter title with two image links adds 7.
  std::size_t sum = 0;
  for (const auto& ad : data.adList) sum += ad.title.size() + ad.imgUrlList.size();
  return sum;
}

class FuzzNativePanel final : public cm::NativeAdPanel {
 public:
  static void Describe(cm::TypeBuilder<FuzzNativePanel>&) {}
  void showNativeAd(const cm::NuvikNaviteAdData& data) override { seen += Touch(data); }
  void closeWithoutReport() override { ++closed; }
  // No check reads these totals; they give the values read from each message somewhere to go.
  std::size_t seen = 0;
  int closed = 0;
};

class FuzzIconPanel final : public cm::IconAdPanel {
 public:
  static void Describe(cm::TypeBuilder<FuzzIconPanel>&) {}
  void showIconAd(const cm::NuvikNaviteAdData& data) override { seen += Touch(data); }
  void closeWithoutReport() override { ++closed; }
  void setGroupActive(bool active) override { groupActive = active; }
  std::size_t seen = 0;
  int closed = 0;
  bool groupActive = false;
};

class FuzzMask final : public cm::AdMask {
 public:
  static void Describe(cm::TypeBuilder<FuzzMask>&) {}
  void Show(const std::string& value) override { shown += value.size(); }
  std::size_t shown = 0;
};

// Fills the process-wide registry, so it has to run once per process and not once per input.
bool Setup() {
  auto& registry = cm::ComponentRegistry::Global();
  registry.add<cm::ClientIdeMessage>("ClientIdeMessage");
  registry.add<FuzzNativePanel>("FuzzNativePanel");
  registry.add<FuzzIconPanel>("FuzzIconPanel");
  registry.add<FuzzMask>("FuzzMask");
  return true;
}

// One message per record (separated by 0x1E): the method name, a space, then the payload.
std::vector<std::pair<std::string, std::string>> Split(std::string_view input) {
  // Records after the 64th are dropped, which bounds the work a single input can ask for.
  constexpr std::size_t maxMessages = 64;
  std::vector<std::pair<std::string, std::string>> messages;
  while (!input.empty() && messages.size() < maxMessages) {
    // Without a separator this is npos, and substr then takes all the remaining text as the last
    // record.
    const std::size_t end = input.find('\x1e');
    const std::string_view record = input.substr(0, end);
    // Only the first space splits, so "Show a b" gives the method "Show" and the payload "a b". A
    // record that starts with a space has an empty method name, which is posted like any other.
    const std::size_t space = record.find(' ');
    if (space == std::string_view::npos)
      messages.emplace_back(std::string(record), std::string());
    else
      messages.emplace_back(std::string(record.substr(0, space)), std::string(record.substr(space + 1)));
    // Must come before remove_prefix: npos + 1 wraps to 0, so the same record would be added again
    // until the limit of 64. A trailing separator adds no empty record, because the loop ends once
    // the input is empty.
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  return messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The static initialiser runs on the first input only; later inputs reuse the registered types.
  static const bool ready = Setup();
  (void)ready;
  // A new engine for each input keeps objects and panel counters from one input out of the next,
  // so a crash can be reproduced from its input alone.
  cm::Engine engine(1);
  // The object's name has to match the one passed to post below.
  auto& receiver = engine.createObject("ClientIdeMessage").addComponent<cm::ClientIdeMessage>();
  auto& panels = engine.createObject("Panels");
  panels.addComponent<FuzzNativePanel>();
  panels.addComponent<FuzzIconPanel>();
  panels.addComponent<FuzzMask>();

  const auto messages = Split(std::string_view(reinterpret_cast<const char*>(data), size));
  // Every kind of answer finds someone waiting, as after the game's own requests.
  int served = 0;
  receiver.Action = [&](bool) { ++served; };
  // Adding just the low bit reads the text's size while keeping the counter small.
  receiver.ActionString = [&](std::string text) { served += static_cast<int>(text.size() & 1); };
  receiver.ActionAb = [&](std::vector<std::string> paths) { served += static_cast<int>(paths.size()); };
  // One callback per message, so there are enough even if every message turns out to be a channel
  // answer.
  for (std::size_t i = 0; i < messages.size(); ++i)
    receiver.ActionCh.emplace_back([&](cm::ChannelObj channel) { served += channel.mail.empty() ? 0 : 1; });

  for (const auto& [method, payload] : messages) engine.host().post("ClientIdeMessage", method, payload);
  engine.frame(1.0f / 60.0f);
  engine.frame(1.0f / 60.0f);
  // There is no property check here: an input fails only by crashing, by an exception that
  // escapes, or by a sanitizer report.
  return 0;
}
