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

// The trigger has no collider here, so nothing reaches it through physics and the tests decide
// exactly how many steps it sees by calling Stay themselves.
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

// Separates the trigger's rules from the physics layer. One call to Stay stands for one step with
// that object inside, and the scene name given to boot selects the special cases.
class LevelClearTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flag is static, so it has to be lowered before each test or an earlier clear would count
    // as this one's.
    GameManager::LevelCleared = false;
    file_ = world.writeFile("level_clear.json", clearScene);
  }

  // The trigger as it runs in the named mission scene.
  LevelClear& boot(const std::string& scene = "Level5") {
    // A test may boot more than once under different scene names, so the world is restarted before
    // the new build list is set.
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
  // Must stay below the world, because members are initialised in the order of declaration and
  // this reference is taken from it.
  LogCapture& log = world.log();

 private:
  std::string file_;
};

// A walker neither clears the level nor moves the bar. A player clears on the first call, with no
// parking time.
TEST_F(LevelClearTest, PlayerOnFootClearsAtTheFirstStepOnce) {
  LevelClear& trigger = boot();
  trigger.Stay(object("Walker"));
  EXPECT_FALSE(GameManager::LevelCleared);
  EXPECT_FLOAT_EQ(parking(), 0.0f);
  trigger.Stay(object("Player"));
  EXPECT_TRUE(GameManager::LevelCleared);
  // Lowering the flag by hand makes a second clear visible: if either of the next two calls
  // cleared again, it would be back at true.
  GameManager::LevelCleared = false;
  trigger.Stay(object("Player"));
  trigger.StayTagged("Player");
  EXPECT_FALSE(GameManager::LevelCleared);
  EXPECT_FALSE(standing());  // the boss stands up in "Level9" only
}

TEST_F(LevelClearTest, ParkingProgressAccumulatesOverSeveralVisits) {
  LevelClear& trigger = boot();
  float last = 0.0f;
  // Each step must raise the bar a little, but 40 of them must not reach 0.9, or there would be
  // nothing left to resume in the second half of the test.
  for (int step = 0; step < 40; ++step) {
    trigger.Stay(object("Car"));
    frame();
    EXPECT_GT(parking(), last);
    last = parking();
  }
  EXPECT_LT(last, 0.9f);
  // Driving out keeps the progress.
  for (int i = 0; i < 30; ++i) frame();
  // No Stay call was made during these frames, so time passing alone neither fills nor drains the
  // bar.
  EXPECT_FLOAT_EQ(parking(), last);
  EXPECT_FALSE(GameManager::LevelCleared);
  int steps = 0;
  // The cap of 500 ends the loop if the level never clears, and the assertion after it then
  // reports the failure.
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
  // The bar is already past the threshold here, so the guard against a second clear is tested on
  // the parking path as it was for the player on foot.
  for (int i = 0; i < 50; ++i) trigger.Stay(object("Car"));
  EXPECT_FALSE(GameManager::LevelCleared);
  EXPECT_EQ(log.count("LevelClear"), 1);
  // The clip is set in this scene too, but in "Level5" parking does not play it; "Level10" below
  // does.
  EXPECT_EQ(plays("thanks"), 0);
}

// In "Level9" the boss reacts to the player arriving on foot and not to a car. In "Level10"
// parking to the end plays the sound.
TEST_F(LevelClearTest, SceneSpecialCases) {
  LevelClear& boss = boot("Level9");
  boss.Stay(object("Car"));
  EXPECT_FALSE(standing());
  boss.Stay(object("Player"));
  EXPECT_TRUE(standing());
  EXPECT_TRUE(GameManager::LevelCleared);

  // The first half has raised the static flag. Left up, it would end the loop below before the car
  // had parked for a single step.
  GameManager::LevelCleared = false;
  LevelClear& parked = boot("Level10");
  for (int i = 0; i < 200 && !GameManager::LevelCleared; ++i) {
    parked.Stay(object("Car"));
    frame();
  }
  EXPECT_TRUE(GameManager::LevelCleared);
  // Twenty further steps after the clear must not start the clip again, so the count stays at one.
  for (int i = 0; i < 20; ++i) parked.Stay(object("Car"));
  EXPECT_EQ(plays("thanks"), 1);
}

// The same trigger reached through the physics layer: only steps with the car inside count.
constexpr const char* parkingLot = R"({"objects": [
  {"name": "LevelClear", "position": [0, 0, 20], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [6, 4, 6]},
    {"type": "LevelClear", "parkingImage": "Parking"}]},
  {"name": "Parking", "components": [{"type": "Image", "fillAmount": 0}]},
  {"name": "Car", "tag": "Vehicle", "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
    {"type": "BoxCollider", "size": [1.8, 1, 4]}]},
  {"name": "Player", "tag": "Player", "position": [20, 0, 0], "components": [{"type": "Rigidbody", "isKinematic": true,
    "useGravity": false}, {"type": "CapsuleCollider"}]}
]})";

// Alternates 30 frames inside with 30 outside until the level clears. The bar has to grow on each
// visit and hold in between, and the cap of 20 visits keeps a stuck bar from looping for ever.
TEST(LevelClearTrigger, ACarInAndOutSeveralTimesClearsOnceTheBarReachesNinetyPercent) {
  GameManager::LevelCleared = false;
  TestWorld world{{.game = true}};
  world.loadText(parkingLot);
  world.frames(2);
  SceneObject& car = *world.object("Car");
  auto bar = [&] { return world.component<Image>("Parking")->fillAmount; };
  int visits = 0;
  float before = 0.0f;
  while (!GameManager::LevelCleared && visits < 20) {
    car.setPosition({0, 0, 20});
    world.frames(30);
    // Cleared on the step the bar passed 0.9, not before.
    EXPECT_EQ(GameManager::LevelCleared, bar() >= 0.9f);
    const float inside = bar();
    EXPECT_GT(inside, before);
    car.setPosition({0, 0, -20});
    world.frames(30);
    EXPECT_FLOAT_EQ(bar(), inside) << "the bar holds while the car is out";
    before = inside;
    ++visits;
  }
  EXPECT_TRUE(GameManager::LevelCleared);
  // More than one visit was needed, which proves that progress carried over; clearing on the first
  // visit would not have tested that.
  EXPECT_GT(visits, 1);
  // The car stays for the rest of its 30 frames after the clear, so the bar may end somewhat above
  // 0.9. The limit keeps that overshoot small.
  EXPECT_LT(bar(), 1.2f);
  GameManager::LevelCleared = false;
}

TEST(LevelClearTrigger, APlayerOnFootClearsAtTheFirstPhysicsStepInside) {
  GameManager::LevelCleared = false;
  TestWorld world{{.game = true}};
  world.loadText(parkingLot);
  world.frames(2);
  // From here on the player overlaps the trigger, but the clear has to wait for a physics step,
  // which need not fall in the next frame.
  world.object("Player")->setPosition({0, 0, 20});
  // Frames until the first physics step has run with the player inside.
  const float step = world->time().fixedDeltaTime;
  int frames = 0;
  while (!GameManager::LevelCleared && frames < 10) {
    world.frames(1);
    ++frames;
  }
  EXPECT_TRUE(GameManager::LevelCleared);
  // Converts the physics step to frames at 60 per second, rounds down and adds one. A step of 0.02
  // s gives 1.2, so 1 + 1 = 2 frames are allowed.
  EXPECT_LE(frames, static_cast<int>(step * 60.0f) + 1);
  EXPECT_FLOAT_EQ(world.component<Image>("Parking")->fillAmount, 0.0f);
  GameManager::LevelCleared = false;
}

}  // namespace
}  // namespace cm
