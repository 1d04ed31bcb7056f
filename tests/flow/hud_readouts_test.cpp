// The HUD readouts of the profile, the elapsed-time clock and the mission countdown.
#include <gtest/gtest.h>

#include "flow/GameManager.h"
#include "flow/ProfileStore.h"
#include "flow/TotalCash.h"
#include "flow/setTimerText.h"
#include "platform/core/engine.h"
#include "support/harness.h"

namespace cm {
namespace {

// Each readout sits on the same object as the Text or Image it drives. The "?" texts and the
// preset "Designer rank" let a test tell a label that was written from one left alone.
// "Unlabelled" holds two readouts with neither a Text nor an Image, so every frame also runs them
// with no target to write to.
constexpr const char* hudScene = R"({"objects": [
  {"name": "Coins", "components": [{"type": "Text"}, {"type": "SetCoinsText"}]},
  {"name": "TotalCash", "components": [{"type": "Text"}, {"type": "TotalCash"}]},
  {"name": "Money", "components": [{"type": "Text"}, {"type": "SetMoneyText"}]},
  {"name": "Rank", "components": [{"type": "Text", "text": "Designer rank"}, {"type": "SetRankText"}]},
  {"name": "Name", "components": [{"type": "Text", "text": "?"}, {"type": "SetLevelName"}]},
  {"name": "Objective", "components": [{"type": "Text", "text": "?"}, {"type": "SetMissionObjective"}]},
  {"name": "Challenges", "components": [{"type": "Text"}, {"type": "SetValueChallegesCom"}]},
  {"name": "Energy", "components": [{"type": "Image", "fillAmount": 0}, {"type": "SetEnergyBar"}]},
  {"name": "Unlabelled", "components": [{"type": "SetCoinsText"}, {"type": "SetEnergyBar"}]}
]})";

class HudTest : public ::testing::Test {
 protected:
  // GameOver is static and outlives each test's world. Left true by an earlier countdown, it would
  // end the loop in the countdown test before its first frame.
  void SetUp() override { GameManager::GameOver = false; }
  // A larger dt covers long stretches of game time in few frames; 240 frames of 0.25 s make a
  // minute.
  void frames(int n, float dt = 1.0f / 60.0f) { world.frames(n, dt); }
  // Neither the object nor its Text is checked, so the name must belong to a labelled object in
  // the loaded scene.
  std::string text(const char* name) { return engine.find(name)->getComponent<Text>()->text; }
  float fill(const char* name) { return engine.find(name)->getComponent<Image>()->fillAmount; }

  // Must stay declared above engine, which is initialised from it; members are constructed in
  // declaration order.
  TestWorld world{{.game = true}};
  Engine& engine = world.engine();
};

TEST_F(HudTest, ReadoutsShowProfileChangesWithinOneFrame) {
  // These values go in before the scene loads because the level name, the objective and TotalCash
  // do not follow later writes by themselves.
  ProfileStore::WriteInt("Cash", 5);
  ProfileStore::WriteString("LevelName", "Bridge Chase");
  ProfileStore::WriteString("LevelObjective", "Stop the car");
  world.loadText(hudScene, "hud.json");
  frames(1);
  EXPECT_EQ(text("Coins"), "5");
  EXPECT_EQ(text("TotalCash"), "5");
  // Nothing has stored Money yet, and a missing number reads as 0.
  EXPECT_EQ(text("Money"), "0");
  EXPECT_EQ(text("Rank"), "Designer rank");  // no rank stored
  EXPECT_EQ(text("Name"), "Bridge Chase");
  EXPECT_EQ(text("Objective"), "Stop the car");
  // With no mission selected and no challenge counts stored, both halves fall back to 0.
  EXPECT_EQ(text("Challenges"), "0/0");
  // The first run ever fills the energy.
  EXPECT_FLOAT_EQ(ProfileStore::ReadFloat("Energy"), 1.0f);
  EXPECT_EQ(ProfileStore::ReadInt("EnergysetFirst"), 1);
  EXPECT_FLOAT_EQ(fill("Energy"), 1.0f);

  ProfileStore::WriteInt("Cash", 42);
  ProfileStore::WriteInt("Money", 7);
  ProfileStore::WriteString("Rank", "Captain");
  ProfileStore::WriteInt("MissionSelected", 3);
  ProfileStore::WriteInt("CompletedChallenges3", 2);
  ProfileStore::WriteInt("TotalChallenges3", 5);
  // A decoy: a readout that ignored MissionSelected and stayed on mission 0 would show "0/9"
  // instead of "2/5".
  ProfileStore::WriteInt("TotalChallenges0", 9);
  ProfileStore::WriteFloat("Energy", 0.25f);
  ProfileStore::WriteString("LevelName", "Other");
  frames(1);
  EXPECT_EQ(text("Coins"), "42");
  EXPECT_EQ(text("Money"), "7");
  EXPECT_EQ(text("Rank"), "Captain");
  EXPECT_EQ(text("Challenges"), "2/5");
  EXPECT_FLOAT_EQ(fill("Energy"), 0.25f);
  // These read the profile once, or when asked.
  EXPECT_EQ(text("Name"), "Bridge Chase");
  EXPECT_EQ(text("TotalCash"), "5");
  engine.findObjectOfType<TotalCash>()->CashUpdate();
  EXPECT_EQ(text("TotalCash"), "42");
  // An emptied rank leaves the last title shown.
  ProfileStore::WriteString("Rank", "");
  frames(1);
  EXPECT_EQ(text("Rank"), "Captain");
}

// With EnergysetFirst already 1, the stored 0.3 has to survive loading; a repeated top-up would
// turn both the profile value and the bar into 1.
TEST_F(HudTest, EnergyIsToppedUpOnlyOnTheFirstRunEver) {
  ProfileStore::WriteInt("EnergysetFirst", 1);
  ProfileStore::WriteFloat("Energy", 0.3f);
  world.loadText(hudScene, "hud.json");
  frames(1);
  EXPECT_FLOAT_EQ(ProfileStore::ReadFloat("Energy"), 0.3f);
  EXPECT_FLOAT_EQ(fill("Energy"), 0.3f);
}

// ClockText takes plain numbers, so this test needs no world or fixture.
TEST(ClockTextTest, TwoDigitsAtLeastForEachPart) {
  struct Case {
    float minutes, seconds;
    const char* text;
  };
  // Two digits are a minimum, not a limit: 5 seconds are padded to "05", while 1234 minutes keep
  // all four digits. One negative part is enough to blank the whole reading, so -2 minutes with 30
  // seconds gives 00:00, not a mixed sign.
  for (const Case& c :
       {Case{0, 0, "00:00"}, Case{0, 59, "00:59"}, Case{1, 0, "01:00"}, Case{2, 5, "02:05"},
        Case{99, 59, "99:59"}, Case{100, 0, "100:00"}, Case{1234, 7, "1234:07"},
        // Never a negative time: what is left of a countdown run past zero reads 00:00.
        Case{-1, -1, "00:00"}, Case{-0.4f, 0, "00:00"}, Case{0, -59, "00:00"}, Case{-2, 30, "00:00"}})
    EXPECT_EQ(ClockText(c.minutes, c.seconds), c.text) << c.minutes << ":" << c.seconds;
}

TEST_F(HudTest, ElapsedClockCountsGameTimeUpAndGrowsAThirdMinuteDigit) {
  world.loadText(
      R"({"objects": [{"name": "Clock", "components": [{"type": "Text"}, {"type": "setTimerText"}]}]})",
      "clock.json");
  // A quarter second is exact in binary, so the sum has no rounding drift and the 240th frame
  // lands on 60 precisely. The 59.75 s here also shows that the clock rounds down.
  frames(239, 0.25f);  // 59.75 s
  EXPECT_EQ(text("Clock"), "00:59");
  frames(1, 0.25f);
  EXPECT_EQ(text("Clock"), "01:00");
  // Paused, the clock stands still.
  engine.time().timeScale = 1e-5f;
  // At this scale 100 frames add only 0.00025 s of game time, far too little to move the display.
  frames(100, 0.25f);
  EXPECT_EQ(text("Clock"), "01:00");
  // Fast forward at 25 game seconds a frame, past 99 minutes.
  engine.time().timeScale = 100.0f;
  // 6010 s is 100 minutes and 10 seconds; the minutes are not wrapped into hours.
  frames(238, 0.25f);  // 60 + 238 × 25 = 6010 s
  EXPECT_EQ(text("Clock"), "100:10");
}

TEST_F(HudTest, CountdownLosesAtOneSecondLeftAndThenStandsStill) {
  const std::string scene =
      R"({"objects": [{"name": "Countdown", "components": [{"type": "Text"}, {"type": "Timer", "LevelTime": 3}]}]})";
  world.loadText(scene, "countdown.json");
  std::vector<std::string> shown;
  // The cap of 100 frames ends the loop if the countdown never loses, and the assertion after it
  // then reports that.
  while (!GameManager::GameOver && shown.size() < 100) {
    frames(1, 0.3f);
    shown.push_back(text("Countdown"));
  }
  ASSERT_TRUE(GameManager::GameOver);
  // 3.0, 2.7, 2.4, 2.1, 1.8, 1.5, 1.2 shown; the decrement after 1.2 reaches 0.9 and loses.
  EXPECT_EQ(shown.size(), 7u);
  EXPECT_EQ(shown.front(), "00:03");
  // The text is written before the decrement, so the losing frame still shows 1.2 rounded down to
  // 1. The 0.9 that lost appears only in the following frame, as 00:00.
  EXPECT_EQ(shown.back(), "00:01");
  frames(1, 0.3f);
  EXPECT_EQ(text("Countdown"), "00:00");
  // Another 6 s would carry a running countdown well below zero, yet the reading must not change.
  frames(20, 0.3f);
  EXPECT_EQ(text("Countdown"), "00:00");
}

TEST_F(HudTest, CountdownWithNoTimeLosesAtOnceAndReadsZeroAfter) {
  // Zero, a fraction below the one-second limit and a negative time all have to lose.
  for (float levelTime : {0.0f, 0.5f, -4.0f}) {
    TestWorld fresh{{.game = true}};
    // Without this reset, the loss from the previous level time would satisfy the final check
    // whatever the new countdown did.
    GameManager::GameOver = false;
    fresh.loadText(R"({"objects": [{"name": "Countdown", "components": [{"type": "Text"}, )"
                   R"({"type": "Timer", "LevelTime": )" +
                       std::to_string(levelTime) + "}]}]}",
                   "countdown.json");
    // Several frames are checked because the text is written both before and after the loss, and
    // neither may show a negative time.
    for (int frame = 0; frame < 5; ++frame) {
      fresh.frames(1, 1 / 60.0f);
      EXPECT_EQ(fresh->find("Countdown")->getComponent<Text>()->text, "00:00")
          << levelTime << " frame " << frame;
    }
    EXPECT_TRUE(GameManager::GameOver) << levelTime;
  }
}

TEST_F(HudTest, CountdownFirstFrame) {
  // shown and lost describe the same single frame: the text comes from the time before the
  // decrement, the loss from the time after it. With 1.25 s and a 0.25 s frame, the label reads
  // 00:01 while exactly 1.0 is left, which is the boundary case.
  struct Case {
    float levelTime, frameTime;
    const char* shown;
    bool lost;
  };
  // One second left loses, not only less than one.
  for (const Case& c : {Case{90, 1 / 60.0f, "01:30", false}, Case{1, 1 / 60.0f, "00:01", true},
                        Case{1.25f, 0.25f, "00:01", true}, Case{0.5f, 1 / 60.0f, "00:00", true},
                        Case{-4, 1 / 60.0f, "00:00", true}, Case{6000, 1 / 60.0f, "100:00", false}}) {
    // A new world per case keeps one countdown from running on into the next.
    TestWorld fresh{{.game = true}};
    GameManager::GameOver = false;
    const std::string scene = R"({"objects": [{"name": "Countdown", "components": [{"type": "Text"}, )"
                              R"({"type": "Timer", "LevelTime": )" +
                              std::to_string(c.levelTime) + "}]}]}";
    fresh.loadText(scene, "countdown.json");
    fresh.frames(1, c.frameTime);
    EXPECT_EQ(fresh->find("Countdown")->getComponent<Text>()->text, c.shown) << c.levelTime;
    EXPECT_EQ(GameManager::GameOver, c.lost) << c.levelTime;
  }
}

}  // namespace
}  // namespace cm
