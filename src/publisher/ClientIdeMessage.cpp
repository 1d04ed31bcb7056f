// Host answers: video results, channel records, policy text, paths and native-ad payloads.
#include "publisher/ClientIdeMessage.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/json_reader.h"
#include "publisher/AdPanels.h"
#include "publisher/ClientIde.h"
#include "publisher/ClientIdeSystem.h"
#include "publisher/NuvikNaviteAdData.h"

namespace cm {

Ref<ClientIdeMessage> ClientIdeMessage::Instance;

namespace {

// What the host may call, by name. The bridge is told these same names, so an operation bound here
// is reachable from the host and nothing else is.
struct InboundOperation {
  const char* name;
  void (ClientIdeMessage::*method)(const std::string&);
};
constexpr InboundOperation inboundOperations[] = {
    {"callMsg", &ClientIdeMessage::callMsg},
    {"callFail", &ClientIdeMessage::callFail},
    {"callChannel", &ClientIdeMessage::callChannel},
    {"callYSVal", &ClientIdeMessage::callYSVal},
    {"callAbPath", &ClientIdeMessage::callAbPath},
    {"abMask", &ClientIdeMessage::abMask},
    {"callNaviteData", &ClientIdeMessage::callNaviteData},
    {"hideNavite", &ClientIdeMessage::hideNavite},
    {"callIconNaviteData", &ClientIdeMessage::callIconNaviteData},
    {"hideIconNavite", &ClientIdeMessage::hideIconNavite},
    {"IconSetActive", &ClientIdeMessage::IconSetActive},
};

}  // namespace

void ClientIdeMessage::Describe(TypeBuilder<ClientIdeMessage>& t) {
  for (const auto& operation : inboundOperations) t.operation(operation.name, operation.method);
}

void ClientIdeMessage::awake() {
  if (ClientIdeMessage* existing = Instance.get(); existing && existing != this) {
    Log::Write("销毁自身");
    engine().destroy(object());
    return;
  }
  Instance = this;
  Log::Write("赋值自身instance");
  std::vector<std::string> inbound;
  for (const auto& operation : inboundOperations) inbound.emplace_back(operation.name);
  engine().host().setReceiver(this, std::move(inbound));
  object().root().keepAcrossScenes();
  initChannel = Channel::Null;
  mail.clear();
  moreGames = ysclBtn = showMail = showAdIcon = showLogout = false;
  platform = Platform::Null;
  ClientIdeSystem::Control(ClientIde::Ready);
}

ChannelObj ClientIdeMessage::stored() const {
  return ChannelObj(initChannel, platform, mail, moreGames, ysclBtn, showMail, showAdIcon, showLogout,
                    showExit);
}

void ClientIdeMessage::store(const ChannelObj& channel) {
  initChannel = channel.initChannel;
  mail = channel.mail;
  moreGames = channel.moreGames;
  ysclBtn = channel.ysclBtn;
  showMail = channel.showMail;
  showAdIcon = channel.showAdIcon;
  showLogout = channel.showLogout;
  showExit = channel.showExit;
  platform = channel.platform;
}

void ClientIdeMessage::callMsg(const std::string& payload) {
  Log::Write("接收成功");
  if (payload.empty() || !Action) return;
  auto callback = std::move(Action);
  Action = nullptr;
  callback(true);
}

void ClientIdeMessage::callFail(const std::string& payload) {
  Log::Write("err：" + payload);
  if (!Action) return;
  auto callback = std::move(Action);
  Action = nullptr;
  callback(false);
}

void ClientIdeMessage::callChannel(const std::string& payload) {
  ChannelObj channel = stored();
  const ChannelUpdate update = ApplyChannelPayload(payload, channel);
  store(channel);
  if (update.wasEmpty) Log::Write("使用默认参数");
  if (!update.mayServe) {
    if (!update.problem.empty()) Log::Write("Channel answer not used: " + update.problem);
    return;
  }
  if (ActionCh.empty()) return;
  auto callback = std::move(ActionCh.front());
  ActionCh.pop_front();
  if (callback) callback(stored());
}

void ClientIdeMessage::callYSVal(const std::string& payload) {
  if (payload.empty()) Log::Write("没有接收到参数");
  if (!ActionString) return;
  auto callback = std::move(ActionString);
  ActionString = nullptr;
  callback(payload);
}

void ClientIdeMessage::callAbPath(const std::string& payload) {
  if (!ActionAb) return;
  // The host sends the paths as a JSON list of texts.
  std::vector<std::string> paths;
  if (auto parsed = ParseBounded(payload); parsed && parsed.value->is_array()) {
    for (const auto& item : *parsed.value)
      if (item.is_string()) paths.push_back(item.get<std::string>());
  } else if (!payload.empty()) {
    Log::Write("Path answer is not a JSON list of texts");
  }
  auto callback = std::move(ActionAb);
  ActionAb = nullptr;
  callback(std::move(paths));
}

void ClientIdeMessage::abMask(const std::string& payload) {
  if (AdMask* mask = engine().findObjectOfType<AdMask>()) mask->Show(payload);
}

void ClientIdeMessage::callNaviteData(const std::string& payload) {
  Log::Write("接受到调用命令================>");
  const NuvikNaviteAdParse parsed = ParseNuvikNaviteAdData(payload);
  if (!parsed.ok) {
    Log::Write("原生加载失败");
    return;
  }
  if (NativeAdPanel* panel = engine().findObjectOfType<NativeAdPanel>())
    panel->showNativeAd(parsed.data);
  else
    Log::Write("请添加广告预制体");
}

void ClientIdeMessage::hideNavite(const std::string&) {
  if (NativeAdPanel* panel = engine().findObjectOfType<NativeAdPanel>())
    panel->closeWithoutReport();
  else
    Log::Write("请添加广告预制体");
}

void ClientIdeMessage::callIconNaviteData(const std::string& payload) {
  Log::Write("接受到调用命令================>");
  const NuvikNaviteAdParse parsed = ParseNuvikNaviteAdData(payload);
  if (!parsed.ok) {
    Log::Write("原生ICON加载失败");
    return;
  }
  if (IconAdPanel* panel = engine().findObjectOfType<IconAdPanel>())
    panel->showIconAd(parsed.data);
  else
    Log::Write("请添加广告预制体");
}

void ClientIdeMessage::hideIconNavite(const std::string&) {
  if (IconAdPanel* panel = engine().findObjectOfType<IconAdPanel>())
    panel->closeWithoutReport();
  else
    Log::Write("请添加ICON广告预制体");
}

void ClientIdeMessage::IconSetActive(const std::string& payload) {
  if (IconAdPanel* panel = engine().findObjectOfType<IconAdPanel>()) panel->setGroupActive(payload == "true");
}

}  // namespace cm
