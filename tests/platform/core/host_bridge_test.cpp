// Host link: outbound calls are recorded and forwarded, inbound messages are bounded and queued.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/host_bridge.h"
#include "platform/core/log.h"

namespace cm {
namespace {

// The tests drive a HostBridge from both sides: call() goes out to an installed host, while post()
// queues messages that takeInbound() hands over and removes. The recording host keeps no results
// itself. It appends to vectors owned by the test, because install() takes the host's ownership
// and the test has to read the results afterwards. Those vectors are declared before the bridge so
// that they outlive the host. Tests that count log lines create their LogCapture before the posts
// that should be refused.
struct RecordingHost : HostActivity {
  std::vector<HostCall>* seen;
  std::vector<double>* updates;
  HostBridge* callBackInto = nullptr;  // when set, answers every call with a nested call

  RecordingHost(std::vector<HostCall>* s, std::vector<double>* u) : seen(s), updates(u) {}
  void invoke(const std::string& method, const std::optional<std::string>& argument) override {
    seen->push_back({method, argument});
    // The name check ends the recursion: the nested call comes back into invoke() as "nested" and
    // goes no further. The outer call is already in seen by then, so it precedes its nested one.
    if (callBackInto && method != "nested") callBackInto->call("nested", std::nullopt);
  }
  void update(double realSeconds, HostBridge& bridge) override {
    updates->push_back(realSeconds);
    // The count is taken after the push, so the first update posts "1" and the second "2".
    bridge.post("Receiver", "tick", std::to_string(updates->size()));
  }
};

TEST(HostBridge, RecordsAndForwardsCallsInOrderKeepingNoArgumentApartFromEmptyText) {
  std::vector<HostCall> seen;
  std::vector<double> updates;
  HostBridge bridge;
  bridge.call("before", "x");  // no host yet: recorded only
  bridge.install(std::make_unique<RecordingHost>(&seen, &updates));
  bridge.call("ADShowNative", "103");
  bridge.call("ADShowNative", "103");
  bridge.call("ShowVideoAD", std::nullopt);
  bridge.call("ADShowQuit", "");

  // "before" is absent because no host was installed when it was made. The bridge's own record
  // still has it, hence five recorded calls against four forwarded.
  const std::vector<HostCall> expected = {
      {"ADShowNative", "103"}, {"ADShowNative", "103"}, {"ShowVideoAD", std::nullopt}, {"ADShowQuit", ""}};
  EXPECT_EQ(seen, expected);
  ASSERT_EQ(bridge.calls().size(), 5u);
  EXPECT_EQ(bridge.calls().front(), (HostCall{"before", "x"}));
  EXPECT_NE(bridge.calls()[3], bridge.calls()[4]);
  bridge.clearCalls();
  EXPECT_TRUE(bridge.calls().empty());
}

TEST(HostBridge, HostMayCallBackIntoTheBridgeWhileBeingCalled) {
  std::vector<HostCall> seen;
  std::vector<double> updates;
  HostBridge bridge;
  auto host = std::make_unique<RecordingHost>(&seen, &updates);
  // Set through the pointer before std::move, which leaves host empty.
  host->callBackInto = &bridge;
  bridge.install(std::move(host));
  // Each outer call adds a nested one while it is still running, so a growing record may move its
  // entries meanwhile. The long argument would expose a reference left pointing at an old entry.
  for (int i = 0; i < 100; ++i)
    bridge.call("outer" + std::to_string(i), "payload that outgrows small strings");
  ASSERT_EQ(seen.size(), 200u);
  EXPECT_EQ(seen[0].method, "outer0");
  EXPECT_EQ(seen[0].argument, "payload that outgrows small strings");
  EXPECT_EQ(seen[1].method, "nested");
}

TEST(HostBridge, UpdateHandsRealTimeToTheHostWhichPostsAnswers) {
  std::vector<HostCall> seen;
  std::vector<double> updates;
  HostBridge bridge;
  bridge.update(0.5);  // no host: nothing happens
  bridge.install(std::make_unique<RecordingHost>(&seen, &updates));
  bridge.update(0.25);
  bridge.update(0.5);
  EXPECT_EQ(updates, (std::vector<double>{0.25, 0.5}));
  auto inbound = bridge.takeInbound();
  EXPECT_EQ(inbound, (std::vector<HostMessage>{{"Receiver", "tick", "1"}, {"Receiver", "tick", "2"}}));
}

TEST(HostBridge, InboundMessagesComeOutOldestFirstAndOnlyOnce) {
  HostBridge bridge;
  EXPECT_TRUE(bridge.takeInbound().empty());
  EXPECT_TRUE(bridge.post("R", "callMsg", "ok"));
  EXPECT_TRUE(bridge.post("R", "callFail", ""));
  EXPECT_EQ(bridge.queuedMessages(), 2u);
  EXPECT_EQ(bridge.takeInbound(), (std::vector<HostMessage>{{"R", "callMsg", "ok"}, {"R", "callFail", ""}}));
  EXPECT_TRUE(bridge.takeInbound().empty());
  EXPECT_EQ(bridge.queuedMessages(), 0u);
}

TEST(HostBridge, OversizedMessagesAreDroppedWithALogLineThatLeavesThePayloadOut) {
  HostBridge bridge;
  LogCapture log;
  // "SECRET-" puts the payload exactly seven bytes over the limit, and the next post shows that
  // the limit itself is still accepted.
  const std::string secret = "SECRET-" + std::string(HostBridge::maxPayloadBytes, 'p');
  EXPECT_FALSE(bridge.post("R", "callChannel", secret));
  EXPECT_TRUE(bridge.post("R", "callChannel", std::string(HostBridge::maxPayloadBytes, 'p')));
  EXPECT_FALSE(bridge.post(std::string(HostBridge::maxNameBytes + 1, 'o'), "m", ""));
  EXPECT_FALSE(bridge.post("R", std::string(HostBridge::maxNameBytes + 1, 'm'), ""));
  EXPECT_TRUE(bridge.post(std::string(HostBridge::maxNameBytes, 'o'), "m", ""));

  // Two posts sat exactly on a limit and were queued; the three that went over it left one log
  // line each.
  EXPECT_EQ(bridge.queuedMessages(), 2u);
  ASSERT_EQ(log.lines().size(), 3u);
  for (const auto& line : log.lines()) {
    EXPECT_NE(line.find("dropped"), std::string::npos) << line;
    EXPECT_EQ(line.find("SECRET"), std::string::npos);
    EXPECT_LT(line.size(), 300u);
  }
}

TEST(HostBridge, QueueIsBoundedUntilTaken) {
  HostBridge bridge;
  LogCapture log;
  for (std::size_t i = 0; i < HostBridge::maxQueuedMessages; ++i)
    ASSERT_TRUE(bridge.post("R", "callMsg", std::to_string(i)));
  EXPECT_FALSE(bridge.post("R", "callMsg", "one too many"));
  EXPECT_EQ(log.count("dropped"), 1);
  auto taken = bridge.takeInbound();
  ASSERT_EQ(taken.size(), HostBridge::maxQueuedMessages);
  // Payloads count from 0, so the newest one kept is the maximum minus one. A full queue refuses
  // the newcomer and does not push out an older message.
  EXPECT_EQ(taken.back().payload, std::to_string(HostBridge::maxQueuedMessages - 1));
  EXPECT_TRUE(bridge.post("R", "callMsg", "room again"));
}

}  // namespace
}  // namespace cm
