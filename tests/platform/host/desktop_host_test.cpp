// Desktop stand-in host: configuration checks and answers posted after their real-time delays.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/host/desktop_host.h"
#include "platform/scene/json_reader.h"

namespace cm {
namespace {

// The tests configure a DesktopHost from JSON, make outbound calls and check which answers come
// back and when. Rig parses the config, gives the host to a bridge and keeps a plain pointer for
// looking at the waiting answers. Time moves only through step(), which updates the bridge and
// then takes the inbound messages, so each step returns the answers that fell due in it. Later
// tests run the host inside an Engine to see which answers reach a component, then check that bad
// configs and files are refused.
struct Rig {
  HostBridge bridge;
  DesktopHost* host = nullptr;

  explicit Rig(std::string_view config) {
    auto made = std::make_unique<DesktopHost>(DesktopHost::FromJson(config));
    // Taken before the move empties made; it stays usable for as long as the bridge keeps the
    // host.
    host = made.get();
    bridge.install(std::move(made));
  }
  std::vector<HostMessage> step(double seconds) {
    bridge.update(seconds);
    return bridge.takeInbound();
  }
};

TEST(DesktopHost, RewardedVideoIsAnsweredOnceItsDelayHasRunOut) {
  Rig rig(R"({"receiver":"Bridge","rewardedVideo":{"payload":"earned","delay":1.0}})");
  rig.bridge.call("TestADShowVideo", "1000");
  // Nine steps reach about 0.9 of the one-second delay. Ten doubles of 0.1 add up to slightly less
  // than 1.0, and the answer is still expected on the tenth step.
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(rig.step(0.1).empty()) << "frame " << i;
  EXPECT_EQ(rig.step(0.1), (std::vector<HostMessage>{{"Bridge", "callMsg", "earned"}}));
  // An answer is used up once posted, however much time follows.
  EXPECT_TRUE(rig.step(5.0).empty());
  EXPECT_EQ(rig.host->pendingAnswers(), 0u);
}

TEST(DesktopHost, EachCallOfTheOneTextFormGetsItsOwnAnswer) {
  Rig rig(R"({"rewardedVideo":{"answer":"callFail","payload":"no fill"}})");
  rig.bridge.call("ADShowVideo", "diamond");
  rig.bridge.call("TestADShowVideo", "diamond");
  rig.bridge.call("TestADShowVideo", std::nullopt);  // the argument-less method is a different one
  rig.bridge.call("ADShowQuit", "");                 // not configured
  auto answers = rig.step(0.0);
  // The two calls that carry text are answered, each on its own even though the answers are equal.
  // The config names no receiver, so they go to "ClientIdeMessage".
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0], (HostMessage{"ClientIdeMessage", "callFail", "no fill"}));
  EXPECT_EQ(answers[1], answers[0]);
}

TEST(DesktopHost, AnswersArePostedInTheOrderTheyFallDue) {
  // answerDelay applies to entries without a delay of their own, here policyText. The other two
  // set theirs, 2 and 0.25.
  Rig rig(R"({"answerDelay":0.5,"rewardedVideo":{"delay":2},"policyText":"policy",
    "answers":[{"on":"ADShowQuit","send":"abMask","delay":0.25}]})");
  rig.bridge.call("TestADShowVideo", "1000");  // due at 2
  rig.bridge.call("YinSiZhengCeVal", "");      // due at 0.5
  // Moves the clock to 0.3, from which the next two calls count: 0.3 + 0.25 = 0.55 and 0.3 + 0.5 =
  // 0.8.
  rig.step(0.3);
  rig.bridge.call("ADShowQuit", "");       // due at 0.55
  rig.bridge.call("YinSiZhengCeVal", "");  // due at 0.8
  // One long step passes all four due times, so the order has to come from those times and not
  // from the order of the calls. The first call made is answered last.
  auto answers = rig.step(3.0);
  std::vector<std::string> methods;
  for (const auto& a : answers) methods.push_back(a.method);
  EXPECT_EQ(methods, (std::vector<std::string>{"callYSVal", "abMask", "callYSVal", "callMsg"}));
  EXPECT_EQ(answers[0].payload, "policy");
  // A listed answer without a payload sends empty text, whereas the rewarded video falls back to
  // "ok".
  EXPECT_EQ(answers[1].payload, "");
  EXPECT_EQ(answers[3].payload, "ok");
}

TEST(DesktopHost, PayloadsAreObjectsAsJsonOrTextsVerbatim) {
  // Objects are sent as compact JSON text and strings go out unchanged, even one that is not JSON
  // itself. A null policyText becomes "-1". With no delay set, a step of zero seconds is enough
  // for all four.
  Rig rig(R"({"channel":{"channelName":"xiaomi","moreGames":true},"policyText":null,
    "nativeAd":"{not json","iconAd":{"code":200}})");
  rig.bridge.call("onChannelInfo", "");
  rig.bridge.call("YinSiZhengCeVal", "");
  rig.bridge.call("ADShowNative", "102");
  rig.bridge.call("showIconNavtive", "right_top_50_20");
  auto answers = rig.step(0.0);
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0].method, "callChannel");
  EXPECT_EQ(answers[0].payload, R"({"channelName":"xiaomi","moreGames":true})");
  EXPECT_EQ(answers[1], (HostMessage{"ClientIdeMessage", "callYSVal", "-1"}));
  EXPECT_EQ(answers[2], (HostMessage{"ClientIdeMessage", "callNaviteData", "{not json"}));
  EXPECT_EQ(answers[3], (HostMessage{"ClientIdeMessage", "callIconNaviteData", R"({"code":200})"}));

  // Null means empty text for the channel, unlike the "-1" of the policy text.
  Rig empty(R"({"channel":null})");
  empty.bridge.call("onChannelInfo", "");
  EXPECT_EQ(empty.step(0.0), (std::vector<HostMessage>{{"ClientIdeMessage", "callChannel", ""}}));
}

TEST(DesktopHost, AnswerListOverridesANamedKey) {
  Rig rig(
      R"({"policyText":"named","answers":[{"on":"YinSiZhengCeVal","send":"callYSVal","payload":"listed"}]})");
  rig.bridge.call("YinSiZhengCeVal", "");
  // at() throws when there is no answer, so a missing one fails the test instead of reading past
  // the end.
  EXPECT_EQ(rig.step(0.0).at(0).payload, "listed");
}

TEST(DesktopHost, DefaultConfigAnswersNothingAndBadFrameTimesDoNotMoveTheClock) {
  Rig quiet("{}");
  quiet.bridge.call("TestADShowVideo", "1000");
  quiet.bridge.call("onChannelInfo", "");
  EXPECT_TRUE(quiet.step(100.0).empty());

  Rig rig(R"({"rewardedVideo":{"delay":1}})");
  rig.bridge.call("TestADShowVideo", "1000");
  // None of these three may reach the clock. Adding -5 would leave the last step short of the
  // delay, NaN would spoil later comparisons, and infinity would release the answer at once. The
  // final step of 1.0 then meets the delay exactly.
  EXPECT_TRUE(rig.step(-5.0).empty());
  EXPECT_TRUE(rig.step(std::numeric_limits<double>::quiet_NaN()).empty());
  EXPECT_TRUE(rig.step(std::numeric_limits<double>::infinity()).empty());
  EXPECT_EQ(rig.step(1.0).size(), 1u);
}

TEST(DesktopHost, WaitingAnswersAreBounded) {
  Rig rig(R"({"rewardedVideo":{"delay":1}})");
  LogCapture log;
  // The last five calls find the list full and are dropped with a log line each, while the answers
  // already waiting are kept and posted together later.
  for (std::size_t i = 0; i < DesktopHost::maxPendingAnswers + 5; ++i)
    rig.bridge.call("TestADShowVideo", "1");
  EXPECT_EQ(rig.host->pendingAnswers(), DesktopHost::maxPendingAnswers);
  EXPECT_EQ(log.count("dropped"), 5);
  EXPECT_EQ(rig.step(1.0).size(), DesktopHost::maxPendingAnswers);
}

// Stands for a receiver and for gameplay a stand-in config must not be able to reach.
class Answered : public Component {
 public:
  // Both operations are described, but the test lists only "callMsg" for the host, so "Quit" shows
  // that a described name is not enough.
  static void Describe(TypeBuilder<Answered>& t) {
    t.operation("callMsg", &Answered::callMsg).operation("Quit", &Answered::quit);
  }
  void callMsg(const std::string& payload) { ran.push_back(object().name() + ".callMsg:" + payload); }
  void quit() { ran.push_back(object().name() + ".Quit"); }
  // Static so that the results can be read without a particular component. It is shared by all
  // cases and has to be cleared before each one.
  static inline std::vector<std::string> ran;
};

TEST(DesktopHost, AnswersReachOnlyTheRegisteredReceiverAndItsInboundOperations) {
  ComponentRegistry::Global().add<Answered>("Answered");
  struct Case {
    const char* config;
    std::vector<std::string> ran;
    const char* logged;
  };
  // The receiver named in the config is only an address. Naming MenuManager does not make it the
  // registered receiver, so even the permitted "callMsg" is dropped there.
  const Case cases[] = {
      {R"({"receiver":"Receiver","answers":[{"on":"ADShowQuit","send":"callMsg","payload":"ok"}]})",
       {"Receiver.callMsg:ok"},
       ""},
      {R"({"receiver":"Receiver","answers":[{"on":"ADShowQuit","send":"Quit"}]})",
       {},
       R"(object "Receiver" method "Quit" dropped: not an operation the receiver takes from the host)"},
      {R"({"receiver":"MenuManager","answers":[{"on":"ADShowQuit","send":"Quit"}]})",
       {},
       R"(object "MenuManager" method "Quit" dropped: the host may address only its receiver)"},
      {R"({"receiver":"MenuManager","answers":[{"on":"ADShowQuit","send":"callMsg","payload":"ok"}]})",
       {},
       R"(object "MenuManager" method "callMsg" dropped)"},
  };
  for (const auto& c : cases) {
    Engine engine;
    auto& receiver = engine.createObject("Receiver").addComponent<Answered>();
    engine.createObject("MenuManager").addComponent<Answered>();
    engine.host().setReceiver(&receiver, {"callMsg"});
    engine.host().install(std::make_unique<DesktopHost>(DesktopHost::FromJson(c.config)));
    Answered::ran.clear();
    LogCapture log;
    engine.host().call("ADShowQuit", "");
    // One frame covers the whole path: the host is updated, posts the answer that is due without
    // delay, and the engine delivers or drops it.
    engine.frame(0.02f);
    EXPECT_EQ(Answered::ran, c.ran) << c.config;
    // An empty text marks the case that must be delivered without any dropped message.
    if (*c.logged)
      EXPECT_TRUE(log.contains(c.logged)) << c.config;
    else
      EXPECT_EQ(log.count("dropped"), 0) << c.config;
  }
}

TEST(DesktopHost, BadConfigIsRefusedNamingTheKeyAtFault) {
  // Each config is paired with a fragment the error must contain, so that a refusal for some other
  // reason does not pass. Entries are counted from zero: in the case with two answers the second
  // lacks "send", which gives answers[1].send. The 100 nested arrays are well-formed JSON and are
  // refused for their depth alone.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "not valid JSON"},
      {"{\"receiver\":", "not valid JSON"},
      {"[]", "must be a JSON object"},
      {R"({"reciever":"x"})", "unknown key \"reciever\""},
      {R"({"receiver":""})", "\"receiver\""},
      {R"({"receiver":5})", "\"receiver\""},
      {R"({"answerDelay":-1})", "\"answerDelay\""},
      {R"({"answerDelay":"1"})", "\"answerDelay\""},
      {R"({"rewardedVideo":true})", "\"rewardedVideo\""},
      {R"({"rewardedVideo":{"answer":"callAbPath"}})", "rewardedVideo.answer"},
      {R"({"rewardedVideo":{"payload":1}})", "rewardedVideo.payload"},
      {R"({"rewardedVideo":{"delay":-0.5}})", "rewardedVideo.delay"},
      {R"({"rewardedVideo":{"extra":1}})", "rewardedVideo.extra"},
      {R"({"channel":true})", "\"channel\""},
      {R"({"policyText":3})", "\"policyText\""},
      {R"({"nativeAd":null})", "\"nativeAd\""},
      {R"({"answers":{}})", "\"answers\""},
      {R"({"answers":[1]})", "answers[0]"},
      {R"({"answers":[{"send":"abMask"}]})", "answers[0].on"},
      {R"({"answers":[{"on":"x","send":"y"},{"on":"x"}]})", "answers[1].send"},
      {R"({"answers":[{"on":"x","send":"y","delay":-1}]})", "answers[0].delay"},
      {R"({"answers":[{"on":"x","send":"y","when":1}]})", "answers[0].when"},
      {std::string(100, '[') + std::string(100, ']'), "deeper"},
  };
  for (const auto& [config, fragment] : cases) {
    try {
      (void)DesktopHost::FromJson(config);
      // Reached only when nothing was thrown. The failure is not fatal, so the remaining configs
      // are still tried.
      ADD_FAILURE() << "accepted: " << config;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << config << " gave: " << e.what();
    }
  }
}

class DesktopHostFile : public ::testing::Test {
 protected:
  // The running test's name is part of the file name, so two tests of this fixture do not share a
  // file when run at the same time.
  std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("cm_desktop_host_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
       ".json");
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // anything reads it. Binary mode keeps the byte count exact.
  void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // Removing a file that was never written is no error; remove() then just returns false.
  void TearDown() override { std::filesystem::remove(path); }
};

TEST_F(DesktopHostFile, ReadsTheConfigFile) {
  Write(R"({"receiver":"FromFile"})");
  EXPECT_EQ(DesktopHost::FromFile(path.string()).receiver(), "FromFile");
}

TEST_F(DesktopHostFile, MissingAndOversizedFilesAreRefusedNamingThePath) {
  // This test has written nothing yet, so the path does not exist.
  try {
    (void)DesktopHost::FromFile(path.string());
    ADD_FAILURE() << "missing file accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
  }
  // The padding alone fills the byte limit and the JSON around it adds 17 more. The text is
  // otherwise valid, which leaves size as the reason for refusal.
  Write("{\"policyText\":\"" + std::string(JsonLimits{}.maxBytes, 'x') + "\"}");
  try {
    (void)DesktopHost::FromFile(path.string());
    ADD_FAILURE() << "oversized file accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("bound"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace cm
