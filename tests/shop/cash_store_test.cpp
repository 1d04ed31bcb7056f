// The cash store: fixed top-ups, the rewarded-video exchange with the host, and a balance that stops at
// its largest value.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/core/host_bridge.h"
#include "shop/Store.h"
#include "shop/Wallet.h"
#include "support/harness.h"

namespace cm {
namespace {

// Largest signed 32-bit value; the cap cases below are written as distances from it.
constexpr int top = std::numeric_limits<std::int32_t>::max();

// Every test starts in scene 0 with one frame already run, so the store and the message receiver
// are live before the first call. Scene 1 has neither object in its file, which the late-answer
// test relies on.
class CashStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Position in this list is the scene index given to switchScene: Menu is 0, Level3 is 1. The
    // receiver's object name matters, because answer() addresses its messages to
    // "ClientIdeMessage".
    world.setBuildList({{"Menu", world.writeFile("menu.json", R"({"objects": [
            {"name": "ClientIdeMessage", "components": [{"type": "ClientIdeMessage"}]},
            {"name": "CashStore", "components": [{"type": "Store"}]}]})")},
                        {"Level3", world.writeFile("level.json", R"({"objects": [{"name": "Street"}]})")}});
    world.switchScene(0);
    world.frames(1);
  }
  Store& store() { return *world->findObjectOfType<Store>(); }
  // Plays the host's side of the exchange. A frame runs after the post, so checks that follow see
  // the state once the message has had its frame.
  void answer(const std::string& method, const std::string& payload) {
    world->host().post("ClientIdeMessage", method, payload);
    world.frames(1);
  }
  int alerts() { return world.hostCalls("ADShowAlert", "恭喜获得奖励"); }

  TestWorld world{{.game = true}};
};

// The number in an operation's name is not what it pays: "Cash_5000" adds 500. Each operation runs
// from 0 and from 40, so a version that set the balance instead of adding to it would show 500
// where 540 is expected.
TEST_F(CashStoreTest, EachTopUpPaysItsOwnAmountWhateverTheButtonSays) {
  struct Case {
    const char* operation;
    int paid;
  };
  for (const Case c : {Case{"Cash_5000", 500}, Case{"Cash_20000", 2000}, Case{"Cash_50000", 5000},
                       Case{"CallBack", 1000}, Case{"Cash_10000", 0}}) {
    SCOPED_TRACE(c.operation);
    ProfileStore::WriteInt("Cash", 0);
    // For the operation that pays 0 the balance would look right even if nothing had run, so the
    // call's own result is required too.
    ASSERT_TRUE(store().callOperation(c.operation));
    EXPECT_EQ(ProfileStore::ReadInt("Cash"), c.paid);
    ProfileStore::WriteInt("Cash", 40);
    ASSERT_TRUE(store().callOperation(c.operation));
    EXPECT_EQ(ProfileStore::ReadInt("Cash"), 40 + c.paid);
  }
}

TEST_F(CashStoreTest, TheRewardlessVideoCallsTheHostWithoutArgumentAndWritesNothing) {
  ProfileStore::WriteInt("Cash", 7);
  // Drops calls recorded earlier, because the check below compares the whole list and not just a
  // count.
  world->host().clearCalls();
  store().Cash_10000();
  EXPECT_EQ(world->host().calls(), (std::vector<HostCall>{{"ShowVideoAD", std::nullopt}}));
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 7);
}

// A request ends at the first non-empty "callMsg", which pays, or at a "callFail", which does not.
// Whatever comes after that finds no request waiting and changes nothing.
TEST_F(CashStoreTest, TheVideoPaysOnceForTheFirstNonEmptyAnswerAndNeverForAFailure) {
  struct Answer {
    const char* method;
    const char* payload;
  };
  struct Case {
    const char* what;
    std::vector<Answer> answers;
    int paid;
  };
  const std::vector<Case> cases{
      {"reward", {{"callMsg", "ok"}}, 1000},
      {"an empty answer keeps waiting", {{"callMsg", ""}}, 0},
      {"an empty answer, then the reward", {{"callMsg", ""}, {"callMsg", "done"}}, 1000},
      {"reward, then a failure", {{"callMsg", "ok"}, {"callFail", "late"}}, 1000},
      {"reward twice", {{"callMsg", "ok"}, {"callMsg", "ok"}}, 1000},
      {"failure", {{"callFail", "cancelled"}}, 0},
      {"failure, then a reward", {{"callFail", "cancelled"}, {"callMsg", "ok"}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileStore::WriteInt("Cash", 100);
    // Makes the request count and the alert count below belong to this case alone.
    world->host().clearCalls();
    store().Cash_1000();
    EXPECT_EQ(world.hostCalls("TestADShowVideo", "1000"), 1);
    for (const Answer& a : c.answers) answer(a.method, a.payload);
    EXPECT_EQ(ProfileStore::ReadInt("Cash"), 100 + c.paid);
    EXPECT_EQ(alerts(), c.paid ? 1 : 0);
    answer("callFail", "clear");  // nothing left waiting for the next case
  }
}

// Two requests and two answers still pay 1000 and not 2000: the second tap does not queue another
// reward, and the second answer finds nothing waiting.
TEST_F(CashStoreTest, ASecondTapBeforeTheAnswerStillPaysOnce) {
  store().Cash_1000();
  store().Cash_1000();
  answer("callMsg", "ok");
  answer("callMsg", "ok");
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 1000);
  EXPECT_EQ(alerts(), 1);
}

// The receiver survives the scene change but the store that asked does not, so a good answer is
// still delivered and must neither pay nor raise the alert.
TEST_F(CashStoreTest, AnAnswerArrivingAfterTheStoresSceneIsGonePaysNothing) {
  store().Cash_1000();
  world.switchScene(1);
  world.frames(1);
  ASSERT_NE(world.object("ClientIdeMessage"), nullptr);  // the receiver outlives the scene
  answer("callMsg", "ok");
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 0);
  EXPECT_EQ(alerts(), 0);
}

TEST_F(CashStoreTest, RewardsStopAtTheLargestBalanceInsteadOfWrappingNegative) {
  struct Case {
    int before;
    const char* operation;
    int after;
  };
  // Adding 500 to top - 100 would overflow, so the balance stays at top. From top - 1000 a reward
  // of 1000 lands exactly on it, and from top - 2001 a reward of 2000 gives top - 1, which shows
  // the cap does not cut in early.
  for (const Case c : {Case{top - 100, "Cash_5000", top}, Case{top - 1000, "CallBack", top},
                       Case{top, "Cash_50000", top}, Case{top - 2001, "Cash_20000", top - 1}}) {
    SCOPED_TRACE(c.before);
    ProfileStore::WriteInt("Cash", c.before);
    store().callOperation(c.operation);
    EXPECT_EQ(ProfileStore::ReadInt("Cash"), c.after);
  }
  // The video reward is paid later, from the host's answer, so that path needs its own check of
  // the cap: top - 5 plus 1000 stops at top.
  ProfileStore::WriteInt("Cash", top - 5);
  store().Cash_1000();
  answer("callMsg", "ok");
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), top);
}

TEST(WalletTest, SpendingTakesThePriceOnlyFromABalanceThatHoldsIt) {
  TestWorld world{{.game = true}};
  struct Case {
    int balance, price;
    bool paid;
    int after;
  };
  // A price equal to the balance is accepted and leaves 0; a refusal leaves the balance as it was.
  // The last two cases sit where plain subtraction would overflow: the smallest value minus 1 must
  // be refused, and top with a price of -5 counts as paid but stays at top.
  for (const Case c :
       {Case{50, 50, true, 0}, Case{49, 50, false, 49}, Case{51, 50, true, 1}, Case{0, 0, true, 0},
        Case{std::numeric_limits<std::int32_t>::min(), 1, false, std::numeric_limits<std::int32_t>::min()},
        Case{top, -5, true, top}}) {
    SCOPED_TRACE(std::to_string(c.balance) + " - " + std::to_string(c.price));
    ProfileStore::WriteInt("Coins", c.balance);
    EXPECT_EQ(Spend("Coins", c.price), c.paid);
    EXPECT_EQ(ProfileStore::ReadInt("Coins"), c.after);
  }
}

}  // namespace
}  // namespace cm
