// Commands to the host and the receiver's handling of the answers.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "publisher/AdPanels.h"
#include "publisher/ClientIde.h"
#include "publisher/ClientIdeMessage.h"
#include "publisher/ClientIdeSystem.h"
#include "support/harness.h"

namespace cm {
namespace {

// A new world is built for each test, while the component registry is global and SetUp adds the
// same type again every time, so registration has to tolerate a repeat.
struct PublisherTest : ::testing::Test {
  void SetUp() override { ComponentRegistry::Global().add<ClientIdeMessage>("ClientIdeMessage"); }

  // The object carries the name that host messages are addressed to. Creating the receiver already
  // sends "onReady", so tests that use it look at the last call instead of expecting an empty
  // list.
  ClientIdeMessage& makeReceiver() {
    auto& object = engine.createObject("ClientIdeMessage");
    return object.addComponent<ClientIdeMessage>();
  }
  std::vector<HostCall> calls() const { return engine.host().calls(); }
  // An empty string here is an argument that is present. HostCall can also carry no argument at
  // all, which doesn't compare equal to it.
  static HostCall Call(std::string method, std::string argument) {
    return {std::move(method), std::move(argument)};
  }

  // Must stay ahead of the two references below: members are initialised in declaration order, and
  // both refer into this world.
  TestWorld world{{.frameTime = 0.02f}};
  Engine& engine = world.engine();
  LogCapture& log = world.log();
};

TEST_F(PublisherTest, OverloadsReachTheHostUnderTheirNames) {
  ClientIdeSystem::Control(ClientIde::Native, "103");
  // The identical command is sent twice on purpose: both must arrive, so nothing may filter
  // repeats.
  ClientIdeSystem::Control(ClientIde::Native, "103");
  ClientIdeSystem::Control(ClientIde::Native, "101", true);
  // Without an argument but with the test flag, the host still gets an argument, the empty string,
  // under the test name. A false flag, as in the last command, gives the plain name.
  ClientIdeSystem::Control(ClientIde::Interstitial, true);
  ClientIdeSystem::Control(ClientIde::Quit);
  ClientIdeSystem::Control(ClientIde::Native, "102", false);
  EXPECT_EQ(calls(), (std::vector<HostCall>{Call("ADShowNative", "103"), Call("ADShowNative", "103"),
                                            Call("TestADShowNative", "101"), Call("TestADInterstitial", ""),
                                            Call("ADShowQuit", ""), Call("ADShowNative", "102")}));
  // The logged name is the one really sent, "Test" prefix included, not the constant passed in.
  EXPECT_TRUE(log.contains(
      "<color=#005aff> ============== Cell: TestADShowNative , parame: 101 ============ </color>"));
}

TEST_F(PublisherTest, ReceiverRegistersOnceSurvivesAndSecondOneRemovesItself) {
  ClientIdeMessage& first = makeReceiver();
  EXPECT_EQ(ClientIdeMessage::Instance.get(), &first);
  EXPECT_TRUE(log.contains("赋值自身instance"));
  EXPECT_TRUE(first.object().survivesSceneChange());
  // The announcement is made during creation; no frame has run yet.
  EXPECT_EQ(calls(), (std::vector<HostCall>{Call("onReady", "")}));

  auto& second = engine.createObject("Another").addComponent<ClientIdeMessage>();
  // A checked reference: it turns false once the object is destroyed, which a plain reference
  // couldn't show.
  Ref<SceneObject> secondObject(&second.object());
  EXPECT_TRUE(log.contains("销毁自身"));
  // The frame gives the duplicate's removal time to take effect. After it, second refers to a
  // destroyed component and must not be used.
  engine.frame(0.02f);
  EXPECT_FALSE(secondObject);
  EXPECT_EQ(ClientIdeMessage::Instance.get(), &first);
  EXPECT_EQ(calls().size(), 1u);  // no second "onReady"
}

TEST_F(PublisherTest, VideoCallbackServedOnceByNonEmptyAnswer) {
  ClientIdeMessage& receiver = makeReceiver();
  std::vector<bool> results;
  ClientIdeSystem::Control(ClientIde::Video, "1000", true, [&](bool ok) { results.push_back(ok); });
  EXPECT_EQ(calls().back(), Call("TestADShowVideo", "1000"));
  // An empty answer neither runs the callback nor uses it up: the next "ok" still finds it. The
  // second "ok" then finds nothing pending, so the result stays a single true.
  receiver.callMsg("");
  EXPECT_TRUE(results.empty());
  receiver.callMsg("ok");
  receiver.callMsg("ok");
  EXPECT_EQ(results, (std::vector<bool>{true}));
  // A failure with nothing pending only logs.
  receiver.callFail("no fill");
  EXPECT_TRUE(log.contains("err：no fill"));
  EXPECT_EQ(results.size(), 1u);
}

TEST_F(PublisherTest, SecondVideoRequestReplacesTheFirstAndOtherNamesDropTheCallback) {
  ClientIdeMessage& receiver = makeReceiver();
  int first = 0, second = 0, other = 0;
  // There is one place for a pending video callback, not a queue. The second request takes it
  // over, and the first callback is dropped without being told.
  ClientIdeSystem::Control(ClientIde::Video, "1", true, [&](bool) { ++first; });
  ClientIdeSystem::Control(ClientIde::Video, "2", [&](bool) { ++second; });
  // The command itself goes out, but a video callback attached to a name other than Video is not
  // kept.
  ClientIdeSystem::Control(ClientIde::Native, "101", ClientIdeSystem::VideoCallback([&](bool) { ++other; }));
  // The failure and the "ok" after it together run the second callback once, because whichever
  // serves it also uses it up.
  receiver.callFail("x");
  receiver.callMsg("ok");
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(calls().back(), Call("ADShowNative", "101"));
}

TEST_F(PublisherTest, ChannelAnswersServeOneRequesterEach) {
  ClientIdeMessage& receiver = makeReceiver();
  std::vector<ChannelObj> got;
  // Unlike video callbacks, channel callbacks queue up: two requests wait side by side and one
  // answer serves one of them. Both write to the same vector, so the test fixes the number served
  // per answer, not which requester goes first.
  ClientIdeSystem::Control(ClientIde::ChannelInfo,
                           ClientIdeSystem::ChannelCallback([&](ChannelObj c) { got.push_back(c); }));
  ClientIdeSystem::Control(ClientIde::ChannelInfo,
                           ClientIdeSystem::ChannelCallback([&](ChannelObj c) { got.push_back(c); }));
  // An empty answer still serves a requester, handing over the stored fields, which are at their
  // defaults because no answer has come before.
  receiver.callChannel("");
  EXPECT_TRUE(log.contains("使用默认参数"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], ChannelObj());
  receiver.callChannel(R"({"channelName":"xiaomi","moreGames":true})");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].initChannel, Channel::xiaomi);
  EXPECT_TRUE(got[1].moreGames);
  EXPECT_FALSE(got[1].showMail || got[1].ysclBtn || got[1].showAdIcon || got[1].showLogout ||
               got[1].showExit);
  // The receiver keeps the fields itself as well, so they can be read later without another
  // request.
  EXPECT_EQ(receiver.initChannel, Channel::xiaomi);
  receiver.callChannel(R"({"channelName":"xiaomi"})");  // nobody waiting: only stored
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(PublisherTest, MalformedChannelAnswerKeepsTheCallbackWaiting) {
  ClientIdeMessage& receiver = makeReceiver();
  int served = 0;
  ClientIdeSystem::Control(ClientIde::ChannelInfo,
                           ClientIdeSystem::ChannelCallback([&](ChannelObj) { ++served; }));
  // Five kinds of failure: no JSON, a root that isn't an object, an unknown channel, a wrong type
  // and an unknown platform. None of them may serve or drop the waiting callback.
  for (const char* bad : {"not json", "[1,2]", R"({"channelName":"nowhere"})", R"({"moreGames":"yes"})",
                          R"({"channelName":"oppo","platform":"Mars"})"})
    receiver.callChannel(bad);
  EXPECT_EQ(served, 0);
  EXPECT_EQ(receiver.initChannel, Channel::oppo);  // read before the bad platform stopped the handling
  // The callback registered before the five bad answers is still there, and the first good answer
  // serves it.
  receiver.callChannel(R"({"channelName":"vivo","platform":"Android"})");
  EXPECT_EQ(served, 1);
}

TEST_F(PublisherTest, TextAndPathAnswers) {
  ClientIdeMessage& receiver = makeReceiver();
  std::vector<std::string> texts;
  ClientIdeSystem::Control(ClientIde::YsclVal,
                           ClientIdeSystem::TextCallback([&](std::string t) { texts.push_back(t); }));
  EXPECT_TRUE(log.contains(
      "<color=#fbff00> ============== Cell: YinSiZhengCeVal , parame: 隐私政策内容 ============ </color>"));
  // An empty text counts as an answer here, in contrast to the video callback: it is logged,
  // delivered as "" and uses up the callback, so "again" reaches nobody.
  receiver.callYSVal("");
  EXPECT_TRUE(log.contains("没有接收到参数"));
  receiver.callYSVal("again");
  EXPECT_EQ(texts, (std::vector<std::string>{""}));

  std::vector<std::string> paths;
  ClientIdeSystem::Control(ClientIde::ABPath, ClientIdeSystem::PathsCallback(
                                                  [&](std::vector<std::string> p) { paths = std::move(p); }));
  // The payload is a JSON array of strings, handed over as a vector in the same order.
  receiver.callAbPath(R"(["a/b","c"])");
  EXPECT_EQ(paths, (std::vector<std::string>{"a/b", "c"}));
}

TEST_F(PublisherTest, RegistrationWithoutReceiverSendsNothing) {
  // Plain commands go out without a receiver, but these need one to hold their callback. Sending
  // anyway would bring an answer that nobody could take. The static Instance must therefore not
  // keep a receiver from an earlier test's world.
  ClientIdeSystem::Control(ClientIde::Video, "1000", true, [](bool) {});
  ClientIdeSystem::Control(ClientIde::ChannelInfo, ClientIdeSystem::ChannelCallback([](ChannelObj) {}));
  EXPECT_TRUE(calls().empty());
}

TEST_F(PublisherTest, NativeAdPayloadsWithoutPanelsOnlyLog) {
  ClientIdeMessage& receiver = makeReceiver();
  // The garbled payload is reported as a load failure. The well-formed one gets further and stops
  // at the missing panel, with a different message.
  receiver.callNaviteData("{broken");
  EXPECT_TRUE(log.contains("原生加载失败"));
  receiver.callNaviteData(R"({"code":200,"adList":[{"adId":"7","title":"t"}]})");
  EXPECT_TRUE(log.contains("请添加广告预制体"));
  // The depth of 300,000 open brackets must end as an ordinary load failure and not exhaust the
  // stack.
  receiver.callIconNaviteData(std::string(300000, '['));
  EXPECT_TRUE(log.contains("原生ICON加载失败"));
  receiver.hideIconNavite("");
  EXPECT_TRUE(log.contains("请添加ICON广告预制体"));
}

// Stands in for the icon-ad panel: records what the receiver hands it.
class RecordingIconPanel : public IconAdPanel {
 public:
  static void Describe(TypeBuilder<RecordingIconPanel>&) {}
  // Stores a copy, so the test can look at the data after the receiver's call has returned.
  void showIconAd(const NuvikNaviteAdData& data) override { shown.push_back(data); }
  void closeWithoutReport() override { ++closed; }
  void setGroupActive(bool active) override { groupActive.push_back(active); }
  std::vector<NuvikNaviteAdData> shown;
  int closed = 0;
  std::vector<bool> groupActive;
};

TEST_F(PublisherTest, IconPanelGetsPayloadsAndOnlyTheExactTrueShowsItsGroup) {
  ComponentRegistry::Global().add<RecordingIconPanel>("RecordingIconPanel");
  ClientIdeMessage& receiver = makeReceiver();
  // Nothing connects the panel to the receiver by hand; the receiver has to find it in the world.
  auto& panel = engine.createObject("IconPanel").addComponent<RecordingIconPanel>();
  // Six payloads must give six recorded calls: whatever isn't exactly "true" still reaches the
  // panel, as a request to hide.
  for (const char* payload : {"true", "True", "TRUE", "", "1", "true "}) receiver.IconSetActive(payload);
  EXPECT_EQ(panel.groupActive, (std::vector<bool>{true, false, false, false, false, false}));
  receiver.callIconNaviteData(R"({"code":200,"icon":{"type":2,"horizontal":"left"}})");
  ASSERT_EQ(panel.shown.size(), 1u);
  EXPECT_EQ(panel.shown[0].icon.type, 2);
  receiver.hideIconNavite("");
  EXPECT_EQ(panel.closed, 1);
}

TEST_F(PublisherTest, HostMessagesReachTheReceiverByObjectNameOnTheMainLoop) {
  makeReceiver();
  int results = 0;
  // The sum encodes what happened: 1 is one success, 2 would be a double delivery, and a failure
  // would add 100.
  ClientIdeSystem::Control(ClientIde::Video, "1000", true, [&](bool ok) { results += ok ? 1 : 100; });
  engine.host().post("ClientIdeMessage", "callMsg", "ok");
  // Posting only queues the message. The callback must not run until the frame delivers it on the
  // main loop.
  EXPECT_EQ(results, 0);
  engine.frame(0.02f);
  EXPECT_EQ(results, 1);
}

// Stands for gameplay with operations the host must never reach (the menu's profile wipe and quit).
class MenuStandIn : public Component {
 public:
  static void Describe(TypeBuilder<MenuStandIn>& t) {
    // The third operation shares its name with one of the receiver's own, so that matching by
    // operation name alone would be caught.
    t.operation("ClearSaveOk", &MenuStandIn::clearSave)
        .operation("Quit", &MenuStandIn::quit)
        .operation("callMsg", &MenuStandIn::callMsg);
  }
  void clearSave() { ran.push_back(object().name() + ".ClearSaveOk"); }
  void quit() { ran.push_back(object().name() + ".Quit"); }
  void callMsg(const std::string&) { ran.push_back(object().name() + ".callMsg"); }
  // Shared by all instances and outliving each test, hence the clear before use; the object name
  // in each entry tells which instance ran.
  static inline std::vector<std::string> ran;
};

TEST_F(PublisherTest, TheHostReachesOnlyTheReceiversOwnInboundOperations) {
  ComponentRegistry::Global().add<MenuStandIn>("MenuStandIn");
  MenuStandIn::ran.clear();
  ClientIdeMessage& receiver = makeReceiver();
  receiver.object().addComponent<MenuStandIn>();
  engine.createObject("MenuManager").addComponent<MenuStandIn>();
  int results = 0;
  ClientIdeSystem::Control(ClientIde::Video, "1000", true, [&](bool ok) { results += ok ? 1 : 100; });

  // Three kinds of refusal: another object, even for a name the receiver has; an operation of a
  // neighbouring component; and the receiver's own "awake", which isn't meant for the host.
  const std::pair<const char*, const char*> refused[] = {
      {"MenuManager", "ClearSaveOk"},      {"MenuManager", "Quit"},
      {"MenuManager", "callMsg"},          {"ClientIdeMessage", "Quit"},
      {"ClientIdeMessage", "ClearSaveOk"}, {"ClientIdeMessage", "awake"},
  };
  for (const auto& [object, method] : refused) engine.host().post(object, method, "ok");
  engine.frame(0.02f);
  EXPECT_EQ(MenuStandIn::ran, std::vector<std::string>{});
  EXPECT_EQ(results, 0);
  for (const auto& [object, method] : refused)
    EXPECT_TRUE(
        log.contains(fmt::format(R"(host message to object "{}" method "{}" dropped)", object, method)))
        << object << "." << method;

  // Every operation the receiver has today stays open to the host, and only the receiver runs it.
  log.clear();
  // The order matters: callMsg comes first and uses up the pending video callback with true, so
  // callFail after it finds nobody waiting and the sum stays 1. For several of these operations
  // "ok" is not a usable payload; what counts is that they are reached and not dropped.
  for (const char* method :
       {"callMsg", "callFail", "callChannel", "callYSVal", "callAbPath", "abMask", "callNaviteData",
        "hideNavite", "callIconNaviteData", "hideIconNavite", "IconSetActive"})
    engine.host().post("ClientIdeMessage", method, "ok");
  engine.frame(0.02f);
  EXPECT_EQ(log.count("dropped"), 0);
  EXPECT_EQ(results, 1);
  EXPECT_EQ(MenuStandIn::ran, std::vector<std::string>{});
}

}  // namespace
}  // namespace cm
