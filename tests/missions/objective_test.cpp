// The objective panel and its label, and the count of targets that ends a mission.
#include <gtest/gtest.h>

#include <string>

#include "flow/ProfileStore.h"
#include "missions/ActiveLevel.h"
#include "missions/MissionObjective.h"
#include "platform/core/engine.h"
#include "platform/media/animator.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

namespace cm {
namespace {

TEST(MissionObjectiveTest, ThePanelSlidesInAndOutAndTheInfoButtonTakesTurns) {
  TestWorld world{{.game = true}};
  world.loadText(R"({"objects": [
    {"name": "ObjectivePanel", "components": [{"type": "Animator", "controller": {
        "parameters": [{"name": "StartMission", "type": "bool"}], "layers": [{"states": [{"name": "Closed"}]}]}},
      {"type": "MissionObjective", "infoButton": "Info"}]},
    {"name": "Info"}]})");
  world.frames(1);
  auto& panel = *world.component<MissionObjective>("ObjectivePanel");
  auto& animator = *world.component<Animator>("ObjectivePanel");
  SceneObject& info = *world.object("Info");
  // By name, as the scene's buttons and animation events reach them.
  ASSERT_TRUE(panel.callOperation("StartMissionObjective"));
  EXPECT_TRUE(animator.getBool("StartMission"));
  EXPECT_FALSE(info.activeSelf());
  ASSERT_TRUE(panel.callOperation("EndMissionObjective"));
  EXPECT_FALSE(animator.getBool("StartMission"));
  EXPECT_TRUE(info.activeSelf());
}

TEST(MissionObjectiveTextTest, FollowsTheSelectedMissionAndKeepsTheDesignedTextOtherwise) {
  TestWorld world{{.game = true}};
  world.loadText(R"({"objects": [{"name": "Label", "components": [{"type": "Text", "text": "Reach the docks"},
    {"type": "MissionObjectiveText"}]}]})");
  auto text = [&] { return world.component<Text>("Label")->text; };
  struct Case {
    int mission;
    const char* expected;
  };
  // In this order: an unknown value after a known one leaves the last text standing.
  for (const Case& c :
       {Case{0, "Reach the docks"}, Case{-1, "Reach the docks"}, Case{1, "Mission one Objective"},
        Case{7, "Mission seven Objective"}, Case{13, "Mission seven Objective"},
        Case{12, "Mission twelve Objective"}, Case{0, "Mission twelve Objective"}}) {
    SCOPED_TRACE("MissionSelected " + std::to_string(c.mission));
    ProfileStore::WriteInt("MissionSelected", c.mission);
    world.frames(1);
    EXPECT_EQ(text(), c.expected);
  }
  const char* rows[] = {"one",   "two",   "three", "four", "five",   "six",
                        "seven", "eight", "nine",  "ten",  "eleven", "twelve"};
  for (int mission = 1; mission <= 12; ++mission) {
    ProfileStore::WriteInt("MissionSelected", mission);
    world.frames(1);
    EXPECT_EQ(text(), std::string("Mission ") + rows[mission - 1] + " Objective");
  }
}

TEST(ActiveLevelTest, TheLevelEndShowsOnceTheLastTargetIsGone) {
  TestWorld world{{.game = true}};
  world.loadText(R"({"objects": [
    {"name": "Counter", "components": [{"type": "ActiveLevel", "activeLevelClear": "LevelEnd"}]},
    {"name": "LevelEnd", "active": false},
    {"name": "Cop1", "tag": "Target"}, {"name": "Cop2", "tag": "Target"}, {"name": "Bystander", "tag": "Human"}]})");
  world.frames(3);
  EXPECT_FALSE(world.object("LevelEnd")->activeSelf());
  world->destroy(*world.object("Cop1"));
  world.frames(3);
  EXPECT_FALSE(world.object("LevelEnd")->activeSelf());
  // A hidden target is out of the fight too.
  world.object("Cop2")->setActive(false);
  world.frames(2);
  EXPECT_TRUE(world.object("LevelEnd")->activeSelf());
  EXPECT_EQ(world.object("Counter"), nullptr);
  // Shown once: hiding it again and running out of targets once more changes nothing.
  world.object("LevelEnd")->setActive(false);
  world.frames(3);
  EXPECT_FALSE(world.object("LevelEnd")->activeSelf());
}

}  // namespace
}  // namespace cm
