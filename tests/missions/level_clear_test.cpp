// The level-clear trigger: arrival on foot, parking, and the scene-name special cases.
#include <gtest/gtest.h>

#include "flow/GameManager.h"
#include "flow/ProfileStore.h"
#include "missions/LevelClear.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/media/animator.h"
#include "platform/media/audio.h"
#include "support/harness.h"

namespace cm {
namespace {

constexpr const char* clearScene = R"({"objects": [
  {"name": "LevelClear", "components": [{"type": "AudioSource", "playOnAwake": false},
    {"type": "LevelClear", "parkingImage": "Parking", "boss": "Boss", "girlFriendSound": {"name": "thanks", "length": 2}}]},
  {"name": "Parking", "components": [{"type": "Image", "fillAmount": 0}]},
  {"name": "Boss", "components": [{"type": "Animator", "controller": {"parameters": [{"name": "Stand", "type": "bool"}],
    "layers": [{"states": [{"name": "Crouch"}]}]}}]},
  {"name": "Player", "tag": "Player"},
  {"name": "Car", "tag": "Vehicle"},
  {"name": "Walker", "tag": "Human"}
]})";

class LevelClearTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameManager::LevelCleared = false;
    file_ = world.writeFile("level_clear.json", clearScene);
  }

  // The trigger as it runs in the named mission scene.
  LevelClear& boot(const std::string& scene = "Level5") {
    world.restart();
    world.setBuildList({{scene, file_}});
    world.switchScene(0);
    frame();
    return *world->findObjectOfType<LevelClear>();
  }
  void frame() { world.frames(1); }
  SceneObject& object(const char* name) { return *world->find(name); }
  float parking() { return object("Parking").getComponent<Image>()->fillAmount; }
  int plays(const char* clip) { return world->system<AudioSystem>()->countPlays(clip); }
  bool standing() { return object("Boss").getComponent<Animator>()->getBool("Stand"); }

  TestWorld world{{.game = true}};
  LogCapture& log = world.log();

 private:
  std::string file_;
};

TEST_F(LevelClearTest, PlayerOnFootClearsAtTheFirstStepOnce) {
  LevelClear& trigger = boot();
  trigger.Stay(object("Walker"));
  EXPECT_FALSE(GameManager::LevelCleared);
  EXPECT_FLOAT_EQ(parking(), 0.0f);
  trigger.Stay(object("Player"));
  EXPECT_TRUE(GameManager::LevelCleared);
  GameManager::LevelCleared = false;
  trigger.Stay(object("Player"));
  trigger.StayTagged("Player");
  EXPECT_FALSE(GameManager::LevelCleared);
  EXPECT_FALSE(standing());  // the boss stands up in "Level9" only
}

TEST_F(LevelClearTest, ParkingProgressAccumulatesOverSeveralVisits) {
  LevelClear& trigger = boot();
  float last = 0.0f;
  for (int step = 0; step < 40; ++step) {
    trigger.Stay(object("Car"));
    frame();
    EXPECT_GT(parking(), last);
    last = parking();
  }
  EXPECT_LT(last, 0.9f);
  // Driving out keeps the progress.
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_FLOAT_EQ(parking(), last);
  EXPECT_FALSE(GameManager::LevelCleared);
  int steps = 0;
  while (!GameManager::LevelCleared && steps < 500) {
    trigger.Stay(object("Car"));
    frame();
    ++steps;
  }
  ASSERT_TRUE(GameManager::LevelCleared);
  EXPECT_LT(steps, 80);  // resumed, not started over
  EXPECT_GE(parking(), 0.9f);
  EXPECT_EQ(log.count("LevelClear"), 1);
  // Parking on clears nothing more.
  GameManager::LevelCleared = false;
  for (int i = 0; i < 50; ++i) trigger.Stay(object("Car"));
  EXPECT_FALSE(GameManager::LevelCleared);
  EXPECT_EQ(log.count("LevelClear"), 1);
  EXPECT_EQ(plays("thanks"), 0);
}

TEST_F(LevelClearTest, SceneSpecialCases) {
  LevelClear& boss = boot("Level9");
  boss.Stay(object("Car"));
  EXPECT_FALSE(standing());
  boss.Stay(object("Player"));
  EXPECT_TRUE(standing());
  EXPECT_TRUE(GameManager::LevelCleared);

  GameManager::LevelCleared = false;
  LevelClear& parked = boot("Level10");
  for (int i = 0; i < 200 && !GameManager::LevelCleared; ++i) {
    parked.Stay(object("Car"));
    frame();
  }
  EXPECT_TRUE(GameManager::LevelCleared);
  for (int i = 0; i < 20; ++i) parked.Stay(object("Car"));
  EXPECT_EQ(plays("thanks"), 1);
}

}  // namespace
}  // namespace cm
