// Cash: street cash and the tycoon pick-up paid on touch with the notice, street cash that goes, and
// the drop at a killed pedestrian.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "combat/CashPickUp.h"
#include "combat/InstantiateCash.h"
#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/media/animator.h"
#include "platform/media/audio.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

namespace cm {
namespace {

// The notice plays for one second, then its animation event puts it back to rest.
constexpr const char* cashScene = R"({"objects": [
  {"name": "Player", "tag": "Player", "components": [{"type": "AudioSource"},
    {"type": "SoundEffects", "cashRegister": {"name": "cash_register", "length": 1}},
    {"type": "Level12Manager", "previousPoint": "CashPoint", "nextPoint": "ExitPoint"}]},
  {"name": "CashPoint"}, {"name": "ExitPoint", "active": false},
  {"name": "Total", "tag": "TotalCash", "components": [{"type": "Text"}, {"type": "TotalCash"}]},
  {"name": "Notice", "tag": "CashText", "components": [{"type": "Text"}, {"type": "CashTextAnimation"},
    {"type": "Animator", "controller": {"parameters": [{"name": "Start", "type": "bool"}],
      "layers": [{"states": [{"name": "Rest"}, {"name": "Show", "length": 1, "loop": false,
        "events": [{"time": 1, "operation": "StopAnimation"}]}],
        "transitions": [{"from": "Rest", "to": "Show", "conditions": [{"parameter": "Start", "mode": "If"}]},
                        {"from": "Show", "to": "Rest", "conditions": [{"parameter": "Start", "mode": "IfNot"}]}]}]}}]},
  {"name": "Dropper", "components": [{"type": "InstantiateCash", "instantiateCash": "streetCash", "cashText": "Where"}]},
  {"name": "Where", "components": [{"type": "Text"}]},
  {"name": "Tycoon", "tag": "TycoonCash", "components": [{"type": "CashPickUp"}]}],
  "templates": [{"id": "streetCash", "name": "StreetCash", "components": [{"type": "CashPickUp"}]}]})";

class CashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The profile is static and outlives each world, so every test puts the balance back to 100.
    // It is written before the scene loads, so that components reading it at the start find it.
    ProfileStore::WriteInt("Cash", 100);
    world.loadText(cashScene);
    world.frames(2);
  }
  // Makes a drop through the real dropper. The body only supplies the place and is destroyed at
  // once. The returned reference is good until the cash is removed, so a test that runs frames
  // afterwards must look the object up again.
  CashPickUp& drop(glm::vec3 at) {
    SceneObject& body = world->createObject("Body");
    body.setPosition(at);
    world.component<InstantiateCash>("Dropper")->InstantiateCashModel(&body);
    world->destroy(body);
    return *world.component<InstantiateCash>("Dropper")->lastDrop()->getComponent<CashPickUp>();
  }
  SceneObject& player() { return *world.object("Player"); }
  // Returns the live text, so each call sees what the last pick-up wrote.
  std::string& notice() { return world.component<Text>("Notice")->text; }
  bool noticeStarted() { return world.component<Animator>("Notice")->getBool("Start"); }

  TestWorld world{{.game = true}};
};

TEST_F(CashTest, StreetCashPaysFiveToNineWithTheNoticeAndTheSound) {
  // Gathers the amounts seen over 60 drops. All five values must turn up and no others; were the
  // draws even and independent, one would be missing in fewer than 1 run in 100,000.
  std::set<int> amounts;
  int expected = 100;
  for (int i = 0; i < 60; ++i) {
    CashPickUp& cash = drop({0, 0, 0});
    const int amount = cash.amount();
    amounts.insert(amount);
    cash.Touch(player());
    cash.Touch(player());  // another contact of the same touch
    expected += amount;
    // Stops at the first wrong balance, since every later sum would be off as well.
    ASSERT_EQ(ProfileStore::ReadInt("Cash"), expected);
    EXPECT_EQ(notice(), "+" + std::to_string(amount));
    EXPECT_TRUE(cash.object().pendingRemoval());
    // Lets the taken cash leave the scene before the next drop.
    world.frames(1);
  }
  EXPECT_EQ(amounts, (std::set<int>{5, 6, 7, 8, 9}));
  EXPECT_EQ(world.component<Text>("Total")->text, std::to_string(expected));
  // Every cash was touched twice, so paying or playing per contact would give 120 here.
  EXPECT_EQ(world->system<AudioSystem>()->countPlays("cash_register"), 60);
  EXPECT_EQ(world.log().count("Player"), 60) << "the taker is named once per pick-up";
}

TEST_F(CashTest, OnlyThePlayerTakesCash) {
  CashPickUp& cash = drop({0, 0, 0});
  SceneObject& passerBy = world->createObject("PasserBy");
  passerBy.setTag("Human");
  // The touch itself is the same as the player's; only the taker's tag differs, so the balance,
  // the cash and the notice must all stay as they were.
  cash.Touch(passerBy);
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 100);
  EXPECT_FALSE(cash.object().pendingRemoval());
  EXPECT_EQ(notice(), "");
  EXPECT_FALSE(noticeStarted());
}

TEST_F(CashTest, TheNoticePlaysOnceAndRestsUntilTheNextPickUp) {
  drop({0, 0, 0}).Touch(player());
  EXPECT_TRUE(noticeStarted());
  // Half a second into the one-second notice, "Start" is still up. The 45 frames that follow bring
  // it to 1.25 seconds, past the event at 1 second that lowers it.
  world.frames(30);
  EXPECT_TRUE(noticeStarted());
  world.frames(45);
  EXPECT_FALSE(noticeStarted()) << "the animation's end lowered it";
  world.frames(5);
  // A second pick-up has to raise "Start" again, which shows that the animation came back to rest
  // and was not used up.
  drop({0, 0, 0}).Touch(player());
  EXPECT_TRUE(noticeStarted());
  world.frames(80);
  EXPECT_FALSE(noticeStarted());
}

TEST_F(CashTest, StreetCashGoesAfterTenSecondsButTheTycoonCashWaits) {
  drop({0, 0, 0});
  world.frames(594);  // 9.9 s
  EXPECT_NE(world.object("StreetCash"), nullptr);
  // Brings the total to 606 frames, or 10.1 seconds, so the two checks sit on either side of the
  // ten-second limit.
  world.frames(12);
  EXPECT_EQ(world.object("StreetCash"), nullptr);
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 100);
  ASSERT_NE(world.object("Tycoon"), nullptr);

  world.component<CashPickUp>("Tycoon")->Touch(player());
  // 100 plus the fixed 1000. No frame runs between the touch and the checks down to the total's
  // text, so all of these must change within the touch itself.
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 1100);
  EXPECT_EQ(notice(), "+1000") << "the notice shows what was paid";
  // "ExitPoint" starts inactive and is the next point of the player's Level12Manager, so the
  // pick-up has to reach that component too.
  EXPECT_TRUE(world.object("ExitPoint")->activeSelf()) << "the tycoon mission moves on";
  EXPECT_EQ(world.log().count("TyCoonCash"), 1);
  EXPECT_EQ(world.component<Text>("Total")->text, "1100");
  world.frames(1);
  EXPECT_EQ(world.object("Tycoon"), nullptr);
}

TEST_F(CashTest, TheDropLandsAboveTheBodyAndItsPlaceIsShown) {
  SceneObject& body = world->createObject("Body");
  body.setPosition({3.25f, 0, -7.5f});
  // A turned body makes the rotation check below mean something; an unrotated one would match a
  // drop that ignored the rotation.
  body.setRotation(glm::quat(glm::vec3(0, 1.0f, 0)));
  InstantiateCash& dropper = *world.component<InstantiateCash>("Dropper");
  dropper.InstantiateCashModel(&body);
  SceneObject* cash = dropper.lastDrop();
  ASSERT_NE(cash, nullptr);
  EXPECT_EQ(cash->position(), glm::vec3(3.25f, 2, -7.5f));
  // Two unit quaternions that are equal have a dot product of 1, which allows for small rounding
  // differences.
  EXPECT_NEAR(glm::dot(cash->rotation(), body.rotation()), 1.0f, 1e-5f);
  world.frames(1);
  // The readout shows one decimal. 3.25 is held exactly and lies halfway, so it rounds to the even
  // digit and reads 3.2, not 3.3.
  EXPECT_EQ(world.component<Text>("Where")->text, "(3.2, 2.0, -7.5)");
}

// A death that asks for a drop never fails for want of one: no body, no model, a dropper without a
// readout; each drops nothing or drops quietly, and nothing throws.
TEST(InstantiateCashTest, AMissingBodyModelOrReadoutIsHarmless) {
  TestWorld world{{.game = true}};
  world.loadText(R"({"objects": [
    {"name": "NoModel", "components": [{"type": "InstantiateCash"}]},
    {"name": "NoReadout", "components": [{"type": "InstantiateCash", "instantiateCash": "cash"}]}],
    "templates": [{"id": "cash", "name": "Cash", "components": [{"type": "CashPickUp"}]}]})");
  world.frames(1);
  SceneObject& body = world->createObject("Body");
  InstantiateCash& noModel = *world.component<InstantiateCash>("NoModel");
  InstantiateCash& noReadout = *world.component<InstantiateCash>("NoReadout");
  // This call lacks both a body and a model, yet only the body is named: the counts of one each
  // below hold only if the body is checked first.
  noModel.InstantiateCashModel(nullptr);
  noModel.InstantiateCashModel(&body);
  EXPECT_EQ(noModel.lastDrop(), nullptr);
  EXPECT_EQ(world.log().count("InstantiateCash: no body"), 1);
  EXPECT_EQ(world.log().count("InstantiateCash: no cash model"), 1);
  // By name, as the pedestrians call it, with an argument that is no object.
  EXPECT_FALSE(noReadout.callOperation("InstantiateCashModel", 3));
  // The same operation with a real object behind the reference is accepted, although this dropper
  // has no readout to write to.
  EXPECT_TRUE(noReadout.callOperation("InstantiateCashModel", Value(Ref<SceneObject>(&body))));
  // The frames give the new cash and the dropper time to run, so an error raised in their updates
  // would reach the log before it is checked.
  world.frames(2);
  ASSERT_NE(noReadout.lastDrop(), nullptr);
  EXPECT_EQ(world.log().count("Error in"), 0);
}

}  // namespace
}  // namespace cm
