// The follow mission, the chase-end trigger and the car to ram.
#include <gtest/gtest.h>

#include "flow/GameManager.h"
#include "missions/CollisionCar.h"
#include "missions/Level13Manager.h"
#include "missions/LevelFailChase.h"
#include "missions/UpdateMapPoints.h"
#include "platform/core/engine.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/kits/vehicles/vehicle_controller.h"
#include "platform/media/audio.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

namespace cm {
namespace {

// The player's car at the start marker, the car to follow, and the HUD pieces they drive.
constexpr const char* chaseScene = R"({"objects": [
  {"name": "GameManager", "components": [{"type": "GameManager"}]},
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
  {"name": "Marker", "position": [0, 1, 0], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [6, 4, 6]},
    {"type": "Level13Manager", "text": "Hud/Message", "imageDistance": "Hud/Distance",
     "musicChange": {"name": "chase", "length": 30}}],
   "children": [{"name": "Mesh"}]},
  {"name": "Player", "tag": "Player", "position": [0, 1, 0], "components": [
    {"type": "UpdateMapPoints", "pointActive": "Route/Next", "previousPoint": "Route/Start"}]},
  {"name": "MyCar", "tag": "Vehicle", "position": [0, 1, -20], "components": [
    {"type": "Rigidbody", "mass": 1200}, {"type": "BoxCollider", "size": [1.8, 1, 4.2]},
    {"type": "DriveState"}, {"type": "VehicleController"}]},
  {"name": "OpponentCar", "tag": "OpponentCar", "position": [0, 1, 40], "components": [
    {"type": "TrafficDriver", "enabled": false},
    {"type": "CollisionCar", "vehicleHealth": "Hud/CarHealth", "vehicleHealthBar": "Hud/CarHealth/Fill",
     "smokeEffect": "OpponentCar/Smoke", "animatedCamera": "crash", "mainCamera": "MainCamera",
     "canvas1": "Hud", "canvas2": "DriveHud"}],
   "children": [{"name": "Smoke"}]},
  {"name": "MainCamera", "tag": "MainCamera", "components": [{"type": "AudioSource", "playOnAwake": false}]},
  {"name": "Route", "children": [{"name": "Start"}, {"name": "Next", "active": false}]},
  {"name": "Hud", "components": [{"type": "CanvasGroup"}], "children": [
    {"name": "Message", "components": [{"type": "Text"}]},
    {"name": "Distance", "components": [{"type": "Image"}]},
    {"name": "CarHealth", "children": [{"name": "Fill", "components": [{"type": "Image"}]}]}]},
  {"name": "DriveHud", "components": [{"type": "CanvasGroup"}]},
  {"name": "Label", "tag": "TextShow", "components": [{"type": "Text"}]},
  {"name": "ChaseEnd", "position": [0, 1, 150], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [10, 4, 10]}, {"type": "LevelFailChase"}]}
],
"templates": [{"id": "crash", "name": "CrashCamera", "components": [{"type": "Camera"}]}]})";

// The tests compare these with the shown message character by character, so a change to the
// wording in the manager has to be made here too.
constexpr const char* tooClose = "You are getting too Close! Back Off!";
constexpr const char* follow = "Follow the Car";
constexpr const char* tooFar = "You are loosing him! Quickly Go towards him!";

// Time advances 0.05 s a frame, so the tests count delays in frames: 20 make a second, and the 3,
// 5 and 6 second limits are 60, 100 and 120 frames. Checks stay a frame or more to either side of
// a limit.
class ChaseTest : public ::testing::Test {
 protected:
  // The file is written once per test and loaded by each boot, under whatever scene name that boot
  // gives it.
  void SetUp() override { file_ = world.writeFile("chase.json", chaseScene); }

  // The mission code goes by the scene's name, so one file serves as Level13, Level15 or Level5.
  // The build list must be set after the restart and before the switch, and the frame at the end
  // lets the components start.
  void boot(const std::string& scene) {
    world.restart();
    world.setBuildList({{scene, file_}});
    world.switchScene(0);
    world.frames(1);
  }
  SceneObject& object(const char* path) { return *world.object(path); }
  Level13Manager& manager() { return *world.component<Level13Manager>("Marker"); }
  CollisionCar& target() { return *world.component<CollisionCar>("OpponentCar"); }
  std::string message() { return world.component<Text>("Hud/Message")->text; }
  // The chase running, with the player at that distance behind the car.
  void chasing() {
    // Enter freezes the car and begins the three second hold. Restore is then called directly, so
    // the tests need not wait the hold out.
    manager().Enter(object("MyCar"));
    world.frames(1);
    manager().Restore();
  }
  // The two objects differ in z alone, so the distance the manager measures is exactly the number
  // given.
  void behindBy(float units) {
    object("Player").setPosition({0, 1, 0});
    object("OpponentCar").setPosition({0, 1, units});
  }
  float alpha(const char* path) { return world.component<CanvasGroup>(path)->alpha; }
  int count(const std::string& name) {
    int n = 0;
    // An object already marked for removal can still be in the list, so it is left out of the
    // count.
    for (SceneObject* o : world->allObjects()) n += o->name() == name && !o->pendingRemoval() ? 1 : 0;
    return n;
  }

  TestWorld world{{.game = true, .frameTime = 0.05f}};

 private:
  std::string file_;
};

TEST_F(ChaseTest, StartMarkerHoldsThePlayersCarThreeSecondsWhileTheCarSetsOff) {
  boot("Level13");
  // The player object walking into the marker must not start anything, so the followed car's
  // driver is still off.
  manager().Enter(object("Player"));  // only a vehicle counts
  EXPECT_FALSE(world.component<TrafficDriver>("OpponentCar")->enabled());

  manager().Enter(object("MyCar"));
  EXPECT_EQ(world.log().count("MyCar"), 1);
  EXPECT_FALSE(world.component<VehicleController>("MyCar")->enabled());
  // Switching the controller off stops the steering; freezing the body also stops the car from
  // rolling on.
  EXPECT_EQ(world.component<Rigidbody>("MyCar")->constraints, static_cast<int>(FreezeAll));
  EXPECT_TRUE(world.component<TrafficDriver>("OpponentCar")->enabled());
  EXPECT_FALSE(object("Marker/Mesh").activeSelf());
  EXPECT_FALSE(world.component<Collider>("Marker")->enabled());
  EXPECT_TRUE(object("Route/Next").activeSelf());
  EXPECT_FALSE(object("Route/Start").activeSelf());

  world.frames(58);  // 2.95 s
  EXPECT_FALSE(manager().startChase());
  EXPECT_FALSE(world.component<VehicleController>("MyCar")->enabled());
  // With the 58 frames before, this makes 60 frames, or 3 s, and the hold ends.
  world.frames(2);
  EXPECT_TRUE(manager().startChase());
  EXPECT_TRUE(world.component<VehicleController>("MyCar")->enabled());
  EXPECT_EQ(world.component<Rigidbody>("MyCar")->constraints, static_cast<int>(ConstraintNone));
  EXPECT_EQ(world->system<AudioSystem>()->countPlays("chase"), 1);
  // Two more seconds of chase show that the music is started once and not again on each frame.
  world.frames(40);
  EXPECT_EQ(world->system<AudioSystem>()->countPlays("chase"), 1);
}

TEST_F(ChaseTest, TheBandIsOpenAtBothEdges) {
  boot("Level13");
  chasing();
  struct Case {
    float distance;
    const char* text;
    bool losing;  // a game-over call waits
  };
  // Both limits are outside the band: exactly 20 and exactly 50 already count as losing. At
  // exactly 20 the text is the one for too far, since the car is neither closer than 20 nor
  // strictly between the limits.
  const Case cases[] = {
      {5.0f, tooClose, true}, {19.9f, tooClose, true}, {20.0f, tooFar, true}, {20.1f, follow, false},
      {49.9f, follow, false}, {50.0f, tooFar, true},   {80.0f, tooFar, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    // Going back to the middle of the band cancels the waiting call, so no case inherits it from
    // the one before.
    behindBy(35.0f);
    world.frames(1);
    ASSERT_FALSE(manager().isInvoking("CallGameOver"));
    behindBy(c.distance);
    world.frames(1);
    EXPECT_FLOAT_EQ(manager().distance(), c.distance);
    EXPECT_EQ(message(), c.text);
    EXPECT_EQ(manager().isInvoking("CallGameOver"), c.losing);
    // The bar is full at 50 units and stays full beyond: 5 gives 0.1 and 80 gives 1.
    EXPECT_FLOAT_EQ(world.component<Image>("Hud/Distance")->fillAmount, std::min(c.distance / 50.0f, 1.0f));
  }
  EXPECT_FALSE(GameManager::GameOver);
}

TEST_F(ChaseTest, OnlySixUnbrokenSecondsOutsideTheBandLose) {
  boot("Level13");
  chasing();
  behindBy(60.0f);
  world.frames(118);  // 5.9 s out
  behindBy(35.0f);
  // One frame inside the band is enough to drop the call that was 0.1 s from falling due. The 200
  // frames that follow, 10 s, would reveal it if it were still waiting.
  world.frames(1);
  world.frames(200);
  EXPECT_FALSE(GameManager::GameOver);

  // Too close and too far count alike and add up while unbroken.
  behindBy(10.0f);
  world.frames(60);
  // Moving from too close straight to too far skips the band, so the count goes on from 60 frames
  // and does not start again.
  behindBy(70.0f);
  world.frames(59);  // 119 frames out: the first call falls due on the 121st
  EXPECT_FALSE(GameManager::GameOver);
  world.frames(3);
  EXPECT_TRUE(GameManager::GameOver);
}

TEST_F(ChaseTest, WreckingTheFollowedCarLosesAtFiveSecondsBeforeTheClearAtSix) {
  boot("Level13");
  chasing();
  // The player is kept inside the band, so a game over can come only from the wreck.
  behindBy(35.0f);
  // In Level13 a ram does 100 damage, so one is enough.
  target().Rammed(object("MyCar"));
  EXPECT_TRUE(target().wrecked());
  EXPECT_FALSE(world.component<TrafficDriver>("OpponentCar")->enabled());
  world.frames(99);  // 4.95 s
  EXPECT_FALSE(GameManager::GameOver);
  world.frames(2);
  EXPECT_TRUE(GameManager::GameOver);
  EXPECT_FALSE(GameManager::LevelCleared);
  // This brings the total to 121 frames, just past the 6 s at which the clear is raised.
  world.frames(20);
  EXPECT_TRUE(GameManager::LevelCleared);  // raised at 6 s, but the game over came first
  world.frames(2);
  // The flags alone do not tell which result the mission took; the log shows that it acted on the
  // loss and not on the later clear.
  EXPECT_EQ(world.log().count("Gameover"), 1);
  EXPECT_EQ(world.log().count("LevelCleared"), 0);
}

TEST_F(ChaseTest, ChaseEndClearsTheFollowMissionAndLosesAnyOther) {
  struct Case {
    const char* scene;
    const char* arriving;
    bool cleared, lost;
  };
  // The same arrival wins or loses by the scene's name, and a car other than the followed one does
  // neither.
  const Case cases[] = {
      {"Level13", "OpponentCar", true, false},
      {"Level5", "OpponentCar", false, true},
      {"Level13", "MyCar", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.arriving);
    boot(c.scene);
    // The flags are read without running a frame, because the mission state lowers LevelCleared
    // once it has acted on it.
    world.component<LevelFailChase>("ChaseEnd")->Enter(object(c.arriving));
    EXPECT_EQ(GameManager::LevelCleared, c.cleared);
    EXPECT_EQ(GameManager::GameOver, c.lost);
  }
  // Through the physics layer: the car on a kinematic body driven into the volume.
  boot("Level13");
  SceneObject& car = object("OpponentCar");
  // The scene gives this car no body or collider, so the physics layer could not report it. A
  // kinematic body is not pulled by gravity and stays where setPosition puts it.
  car.addComponent<Rigidbody>().isKinematic = true;
  car.addComponent<BoxCollider>().size = {1.8f, 1.0f, 4.2f};
  world.frames(2);
  EXPECT_EQ(world.log().count("LevelCleared"), 0);
  car.setPosition(object("ChaseEnd").position());
  world.frames(2);
  // Frames have run since the car arrived, so the flag may be down again; the log keeps the count.
  EXPECT_EQ(world.log().count("LevelCleared"), 1);
}

TEST_F(ChaseTest, AClearedFollowMissionIsNotLostByRammingTheCarAfterwards) {
  boot("Level13");
  chasing();
  world.component<LevelFailChase>("ChaseEnd")->Enter(object("OpponentCar"));
  world.frames(1);  // the mission state acts on the clear and lowers the flag
  ASSERT_FALSE(GameManager::LevelCleared);
  ASSERT_TRUE(GameManager::LevelWon);
  target().Rammed(object("MyCar"));
  behindBy(5.0f);  // and left too close for longer than the follow allows
  // 140 frames are 7 s, longer than the 6 s allowed. The call is still active afterwards, so it is
  // the earlier win that keeps GameOver down and not a cancelled call.
  world.frames(140);
  EXPECT_TRUE(manager().isInvoking("CallGameOver"));
  EXPECT_FALSE(GameManager::GameOver);
  EXPECT_EQ(world.log().count("Gameover"), 0);
  EXPECT_FALSE(object("OpponentCar/Smoke").activeSelf());
}

TEST_F(ChaseTest, CarHealthAndDamageFollowTheScene) {
  struct Case {
    const char* scene;
    float damage;
    bool barShown;
  };
  // Where one ram does 100 damage the health bar is hidden; at 10 damage a car takes ten rams and
  // the bar is shown.
  const Case cases[] = {{"Level13", 100.0f, false}, {"Level15", 100.0f, false}, {"Level5", 10.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    boot(c.scene);
    EXPECT_FLOAT_EQ(target().damage(), c.damage);
    EXPECT_EQ(object("Hud/CarHealth").activeSelf(), c.barShown);
    EXPECT_FALSE(object("OpponentCar/Smoke").activeSelf());
  }
}

TEST_F(ChaseTest, TenRamsWreckACarWithFullHealthElsewhere) {
  boot("Level5");
  CollisionCar& car = target();
  // The crash camera appears 4 units from the player on each axis, so this position leads to the
  // (7, 5, 11) checked below.
  object("Player").setPosition({3, 1, 7});
  car.Rammed(object("Player"));  // only a vehicle counts
  EXPECT_FLOAT_EQ(world.component<Image>("Hud/CarHealth/Fill")->fillAmount, 1.0f);
  // Each ram takes a tenth of the bar, so the third leaves 0.7 and the ninth 0.1. Smoke and the
  // camera change must wait for the tenth.
  for (int ram = 1; ram <= 9; ++ram) {
    car.Rammed(object("MyCar"));
    EXPECT_NEAR(world.component<Image>("Hud/CarHealth/Fill")->fillAmount, 1.0f - 0.1f * ram, 1e-5f);
    EXPECT_FALSE(car.wrecked());
  }
  EXPECT_FALSE(object("OpponentCar/Smoke").activeSelf());
  EXPECT_TRUE(object("MainCamera").activeSelf());
  car.Rammed(object("MyCar"));
  EXPECT_TRUE(car.wrecked());
  EXPECT_NEAR(world.component<Image>("Hud/CarHealth/Fill")->fillAmount, 0.0f, 1e-5f);
  EXPECT_TRUE(object("OpponentCar/Smoke").activeSelf());
  EXPECT_FALSE(object("MainCamera").activeSelf());
  // Both canvases are hidden through their groups' alpha, and the drive HUD must also stop taking
  // input.
  EXPECT_FLOAT_EQ(alpha("Hud"), 0.0f);
  EXPECT_FLOAT_EQ(alpha("DriveHud"), 0.0f);
  EXPECT_FALSE(world.component<CanvasGroup>("DriveHud")->interactable);
  SceneObject* crash = world->find("CrashCamera");
  ASSERT_TRUE(crash);
  EXPECT_NEAR(glm::distance(crash->position(), glm::vec3(7, 5, 11)), 0.0f, 1e-4f);

  // Once wrecked, more rams change nothing; outside the follow mission it clears at 6 s.
  car.Rammed(object("MyCar"));
  EXPECT_EQ(count("CrashCamera"), 1);
  world.frames(118);
  EXPECT_FALSE(GameManager::LevelCleared);
  EXPECT_EQ(world.log().count("LevelCleared"), 0);
  // This makes 122 frames, 6.1 s after the wreck. The log is checked because the flag may already
  // have been taken.
  world.frames(4);
  EXPECT_EQ(world.log().count("LevelCleared"), 1);
  EXPECT_FALSE(GameManager::GameOver);
}

TEST_F(ChaseTest, TheCarChaseCountsRamsOnlyOnceSwitchedOn) {
  world.restart();
  // The test needs its own copy of the scene with the CollisionCar switched off, so it repeats the
  // steps of boot with this file.
  const std::string parked = world.writeFile("parked.json", [] {
    std::string text = chaseScene;
    const std::string from = R"({"type": "CollisionCar",)";
    text.replace(text.find(from), from.size(), R"({"type": "CollisionCar", "enabled": false,)");
    return text;
  }());
  world.setBuildList({{"Level5", parked}});
  world.switchScene(0);
  world.frames(1);
  CollisionCar& car = target();
  EXPECT_FALSE(car.started());
  // A component that has not started must ignore the ram, although the call reaches it directly.
  car.Rammed(object("MyCar"));
  EXPECT_NEAR(world.component<Image>("Hud/CarHealth/Fill")->fillAmount, 1.0f, 1e-5f);

  world.component<UpdateMapPoints>("Player")->Level5ActiveCar();
  EXPECT_TRUE(world.component<TrafficDriver>("OpponentCar")->enabled());
  EXPECT_EQ(world.component<Text>("Label")->text, "Follow the Car and Hit it before it Escapes");
  // Switching the component on is not enough; it starts during the next frame, and rams count from
  // then.
  world.frames(1);
  ASSERT_TRUE(car.started());
  car.Rammed(object("MyCar"));
  // One tenth is gone and not two, so the ram made before the start was dropped and not saved up.
  EXPECT_NEAR(world.component<Image>("Hud/CarHealth/Fill")->fillAmount, 0.9f, 1e-5f);
}

}  // namespace
}  // namespace cm
