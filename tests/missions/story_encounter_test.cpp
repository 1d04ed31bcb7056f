// The conversation, the date, the robbery, the arrest and the people who must not be run over.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "flow/GameManager.h"
#include "missions/DatingPoint.h"
#include "missions/DiscussionAnimation.h"
#include "missions/Kil1stLevel.h"
#include "missions/KillGirlFriend.h"
#include "missions/LootingBank.h"
#include "missions/PoliceArrest.h"
#include "platform/core/engine.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/vehicle_controller.h"
#include "platform/media/animator.h"
#include "platform/media/audio.h"
#include "platform/media/mesh_renderer.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

namespace cm {
namespace {

// An animator with one bool, as the fade, the phone panels and the player carry them.
std::string BoolAnimator(const char* parameter) {
  // The name goes into the JSON unescaped, so it must not contain quotes or backslashes. No
  // default is given for the bool, and the callers expect it to read false until something sets
  // it.
  return std::string(R"({"type": "Animator", "controller": {"parameters": [{"name": ")") + parameter +
         R"(", "type": "bool"}], "layers": [{"states": [{"name": "Idle"}]}]}})";
}

class EncounterTest : public ::testing::Test {
 protected:
  // GameOver is static and outlives the world. It is cleared before and after each test, so a
  // mission lost in one test cannot decide another, in this fixture or elsewhere.
  void SetUp() override { GameManager::GameOver = false; }
  void TearDown() override { GameManager::GameOver = false; }
  SceneObject* object(const char* path) { return world.object(path); }
  // An object that has been removed counts as not shown.
  bool shown(const char* path) { return object(path) && object(path)->activeSelf(); }
  bool animatorBool(const char* path, const char* name) {
    return world.component<Animator>(path)->getBool(name);
  }
  int plays(const char* clip) { return world->system<AudioSystem>()->countPlays(clip); }
  // Rounds to the nearest frame: 1.9 s at 0.02 s a frame is 95 frames, even if the division lands
  // slightly below.
  void seconds(float s) { world.frames(static_cast<int>(s / frameTime + 0.5f)); }
  int named(const char* name) {
    int n = 0;
    // Objects waiting to be removed are left out, so one destroyed in the current frame is not
    // counted as a copy that is still there.
    for (SceneObject* o : world->allObjects()) n += o->name() == name && !o->pendingRemoval() ? 1 : 0;
    return n;
  }

  // Shared by the world and seconds(), so changing it keeps both in step. Counts of frames written
  // out in the tests, such as 8 * 50, have to be changed by hand.
  static constexpr float frameTime = 0.02f;
  TestWorld world{{.game = true, .frameTime = frameTime}};
};

// The player's line takes two seconds and the contact's three, so the HUD has to stay away for
// five. The checks at 1.9 and 2.1 s bracket the change of speaker, and those at 4.9 and 5.1 s
// bracket the end.
TEST_F(EncounterTest, ConversationKeepsTheHudOutOfReachUntilBothLinesEnd) {
  world.loadText(R"({"objects": [
    {"name": "Talk", "components": [{"type": "CapsuleCollider", "isTrigger": true}, {"type": "MeshRenderer", "mesh": "ring"},
      {"type": "AudioSource", "playOnAwake": false},
      {"type": "DiscussionAnimation", "playerTalking": {"name": "player_line", "length": 2},
       "manTalking": {"name": "man_line", "length": 3}, "talkingTime": 2, "talkingTime2": 3,
       "canvas1": "Hud", "canvas2": "Minimap", "mainCamera": "MainCamera", "animatedCamera": "TalkCamera",
       "player": "Player", "manBag": "ManBag", "playerBag": "PlayerBag", "previousPoint": "Point1",
       "nextPoint": "Point2", "lastPointActive": "LastPoint"}]},
    {"name": "Hud", "components": [{"type": "CanvasGroup"}], "children": [{"name": "Pause", "components": [{"type": "Button"}]}]},
    {"name": "Minimap"},
    {"name": "MainCamera"},
    {"name": "TalkCamera", "active": false},
    {"name": "Player", "tag": "Player", "components": [)" +
                 BoolAnimator("Talking") + R"(]},
    {"name": "ManBag"}, {"name": "PlayerBag", "active": false},
    {"name": "Point1"}, {"name": "Point2", "active": false}, {"name": "LastPoint", "active": false},
    {"name": "Car", "tag": "Vehicle"}
  ]})");
  world.frames(1);
  auto& talk = *world.component<DiscussionAnimation>("Talk");
  const Button& pause = *world.component<Button>("Hud/Pause");
  // The car is tried first, while the trigger is still unused, to show that it neither starts the
  // talk nor uses it up.
  talk.Enter(*object("Car"));
  EXPECT_TRUE(pause.isInteractable());
  EXPECT_EQ(plays("player_line"), 0);

  talk.Enter(*object("Player"));
  // No frame has passed since Enter, so the first line and the change of cameras happen inside the
  // call itself.
  EXPECT_EQ(plays("player_line"), 1);
  EXPECT_FALSE(world.component<MeshRenderer>("Talk")->isVisible());
  EXPECT_FALSE(world.component<CapsuleCollider>("Talk")->enabled());
  EXPECT_TRUE(animatorBool("Player", "Talking"));
  EXPECT_FALSE(shown("MainCamera"));
  EXPECT_TRUE(shown("TalkCamera"));
  // Minimap has no CanvasGroup and is hidden through its active flag, while Hud is judged below by
  // what its group does to the button inside it.
  EXPECT_FALSE(shown("Minimap"));
  EXPECT_FALSE(shown("Point1"));

  // Looks at the button and not at the group, because Pause has no group of its own and takes
  // these states from Hud. It needs three conditions together: an invisible button could still
  // take a press, and a dead one could still be seen.
  const auto outOfReach = [&] {
    return !pause.isInteractable() && !CanvasGroup::AllowsRaycasts(pause.object()) &&
           CanvasGroup::EffectiveAlpha(pause.object()) == 0.0f;
  };
  seconds(1.9f);
  EXPECT_TRUE(outOfReach());
  EXPECT_EQ(plays("man_line"), 0);
  seconds(0.2f);
  EXPECT_EQ(plays("man_line"), 1);
  seconds(2.8f);  // 4.9 s in: the contact is still talking
  EXPECT_TRUE(outOfReach());
  EXPECT_TRUE(shown("TalkCamera"));
  EXPECT_TRUE(shown("ManBag"));
  seconds(0.2f);
  EXPECT_TRUE(pause.isInteractable());
  EXPECT_TRUE(CanvasGroup::AllowsRaycasts(pause.object()));
  EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(pause.object()), 1.0f);
  EXPECT_TRUE(shown("MainCamera"));
  EXPECT_FALSE(shown("TalkCamera"));
  EXPECT_TRUE(shown("Minimap"));
  EXPECT_FALSE(animatorBool("Player", "Talking"));
  // The bag changes hands only at the end: at 4.9 s the contact's bag was still shown.
  EXPECT_FALSE(shown("ManBag"));
  EXPECT_TRUE(shown("PlayerBag"));
  EXPECT_TRUE(shown("Point2"));
  EXPECT_TRUE(shown("LastPoint"));

  // Coming back does not start it again.
  talk.Enter(*object("Player"));
  // Longer than the five-second talk, so a restarted one would have played both lines by now.
  seconds(6.0f);
  EXPECT_EQ(plays("player_line"), 1);
  EXPECT_EQ(plays("man_line"), 1);
  EXPECT_TRUE(pause.isInteractable());
}

// A drivable car on a flat road, heading for the date trigger 15 units ahead.
class DateTest : public EncounterTest {
 protected:
  void SetUp() override {
    // The base version clears GameOver, which this override would otherwise skip.
    EncounterTest::SetUp();
    world.loadText(R"({"objects": [
      {"name": "Road", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [60, 1, 300]}]},
      {"name": "Car", "tag": "Vehicle", "position": [0, 1, 0], "components": [{"type": "Rigidbody", "mass": 1200},
        {"type": "BoxCollider", "size": [1.8, 1, 4.2]}, {"type": "VehicleController"}]},
      {"name": "Date", "position": [0, 0, 15], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [10, 4, 2], "center": [0, 2, 0]},
        {"type": "MeshRenderer", "mesh": "ring"}, {"type": "AudioSource", "playOnAwake": false},
        {"type": "DatingPoint", "blackImage": "Fade", "playerTalk": {"name": "hello", "length": 2}, "imageTime": 3,
         "girlFriend": "GirlFriend", "previousPoint": "Point1", "nextPoint": "Point2",
         "previousPointMap": "Map1", "nextPointMap": "Map2", "canvas1": "Hud"}]},
      {"name": "Fade", "components": [)" +
                   BoolAnimator("Start") + R"(]},
      {"name": "GirlFriend"}, {"name": "Point1", "active": false}, {"name": "Point2"},
      {"name": "Map1", "active": false}, {"name": "Map2"},
      {"name": "Hud", "components": [{"type": "CanvasGroup", "alpha": 0, "interactable": false, "blocksRaycasts": false}]},
      {"name": "Player", "tag": "Player"}
    ]})");
    seconds(1.0f);  // settle on the springs
    // Fetched after the scene is loaded and valid only for this world; restarting the world would
    // need a new lookup.
    car = world.component<VehicleController>("Car");
  }
  // Marks the car as driven by the player as well as setting the axis. The axis keeps its value
  // until the next call, so the car is still at full throttle while it is being held.
  void throttle(float value) {
    car->state()->playerDriving = true;
    world->input().setAxis("Throttle", value);
  }
  glm::vec3 carPosition() { return car->object().position(); }

  VehicleController* car = nullptr;
};

// The scene text has Point1 and Map1 hidden and Point2 and Map2 active. The first four checks
// therefore pass only if the trigger's start has swapped both pairs.
TEST_F(DateTest, CarDrivingThroughIsHeldInTheDarkForImageTimeThenDrivesOn) {
  // The route markers start the other way round.
  EXPECT_TRUE(shown("Point1"));
  EXPECT_TRUE(shown("Map1"));
  EXPECT_FALSE(shown("Point2"));
  EXPECT_FALSE(shown("Map2"));

  throttle(1.0f);
  // Stops at the frame the fade begins, or after ten seconds. The assertion below tells the two
  // apart, so a car that never arrives fails clearly.
  for (int i = 0; i < 500 && !animatorBool("Fade", "Start"); ++i) world.frames(1);
  ASSERT_TRUE(animatorBool("Fade", "Start"));
  EXPECT_EQ(plays("hello"), 1);
  EXPECT_FALSE(world.component<MeshRenderer>("Date")->isVisible());
  EXPECT_FALSE(car->enabled());

  // Held where it arrived, full throttle or not.
  seconds(0.1f);
  // Taken a few frames after arrival, once the stop has had time to take effect. The trigger spans
  // z 14 to 16 and the car reaches 2.1 units ahead of its centre, so contact comes near z 11.9,
  // inside the range checked next.
  const glm::vec3 held = carPosition();
  EXPECT_GT(held.z, 10.0f);
  EXPECT_LT(held.z, 18.0f);
  // About 2.8 s since the fade began, just short of the three-second imageTime. The step after the
  // checks takes it to about 3.1 s.
  seconds(2.7f);
  EXPECT_LT(glm::length(carPosition() - held), 0.05f);
  EXPECT_TRUE(animatorBool("Fade", "Start"));
  EXPECT_TRUE(shown("GirlFriend"));

  seconds(0.3f);
  EXPECT_FALSE(animatorBool("Fade", "Start"));
  EXPECT_TRUE(car->enabled());
  // Zero means no axis is still frozen. An enabled controller alone would not move a body that is
  // held by its constraints.
  EXPECT_EQ(world.component<Rigidbody>("Car")->constraints, 0);
  EXPECT_FALSE(shown("GirlFriend"));
  EXPECT_FALSE(shown("Point1"));
  EXPECT_FALSE(shown("Map1"));
  EXPECT_TRUE(shown("Point2"));
  EXPECT_TRUE(shown("Map2"));
  // The scene starts this group transparent and unusable, so the end of the date has to switch on
  // all three settings.
  auto& hud = *world.component<CanvasGroup>("Hud");
  EXPECT_FLOAT_EQ(hud.alpha, 1.0f);
  EXPECT_TRUE(hud.interactable);
  EXPECT_TRUE(hud.blocksRaycasts);

  const glm::vec3 released = carPosition();
  seconds(2.0f);
  // The throttle was held throughout, so the car should pull away by itself once it is released.
  EXPECT_GT(carPosition().z - released.z, 5.0f);

  // Driving back through changes nothing.
  throttle(-1.0f);
  // Long enough to back through the trigger from where the car has stopped being held; a second
  // greeting would raise the count.
  seconds(6.0f);
  EXPECT_EQ(plays("hello"), 1);
  EXPECT_TRUE(car->enabled());
}

// Five seconds is the component's own delay: nothing in the scene text sets it, and the alarm clip
// lasts three. The alarm sounds when the fade ends, not when it begins.
TEST_F(EncounterTest, RobberyFadesForFiveSecondsThenOpensTheEscape) {
  world.loadText(R"({"objects": [
    {"name": "Bank", "rotation": [0, 90, 0], "components": [{"type": "CapsuleCollider", "isTrigger": true},
      {"type": "MeshRenderer", "mesh": "ring"}, {"type": "AudioSource", "playOnAwake": false},
      {"type": "LootingBank", "blackImage": "Fade", "lootingSound": {"name": "alarm", "length": 3},
       "previousPoint": "BankMarker", "nextPoint": "EscapeMarker", "nextLevelClear": "LevelClear", "bag": "Bag"}]},
    {"name": "Fade", "components": [)" +
                 BoolAnimator("Start") + R"(]},
    {"name": "BankMarker", "active": false}, {"name": "EscapeMarker"},
    {"name": "LevelClear", "active": false}, {"name": "Bag", "active": false},
    {"name": "Player", "tag": "Player"}, {"name": "Car", "tag": "Vehicle"}
  ]})");
  world.frames(1);
  // The scene text has these two markers the other way round, so the bank's start must already
  // have swapped them.
  EXPECT_TRUE(shown("BankMarker"));
  EXPECT_FALSE(shown("EscapeMarker"));
  auto& bank = *world.component<LootingBank>("Bank");
  bank.Enter(*object("Car"));
  EXPECT_FALSE(animatorBool("Fade", "Start"));

  bank.Enter(*object("Player"));
  EXPECT_TRUE(animatorBool("Fade", "Start"));
  seconds(4.9f);
  EXPECT_FALSE(shown("LevelClear"));
  EXPECT_EQ(plays("alarm"), 0);
  seconds(0.2f);
  EXPECT_FALSE(animatorBool("Fade", "Start"));
  EXPECT_EQ(plays("alarm"), 1);
  EXPECT_TRUE(shown("LevelClear"));
  EXPECT_TRUE(shown("Bag"));
  EXPECT_TRUE(shown("EscapeMarker"));
  EXPECT_FALSE(shown("BankMarker"));
  EXPECT_FALSE(world.component<MeshRenderer>("Bank")->isVisible());
  EXPECT_FALSE(world.component<CapsuleCollider>("Bank")->enabled());
  // The bank is turned 90 degrees about the vertical axis, which takes forward from (0, 0, 1) to
  // (1, 0, 0). The player began unturned, so this facing must have been copied from the bank.
  const glm::vec3 facing = object("Player")->forward();
  EXPECT_NEAR(facing.x, 1.0f, 1e-4f);
  EXPECT_NEAR(facing.z, 0.0f, 1e-4f);

  bank.Enter(*object("Player"));
  // Outlasts the five-second fade, so a second robbery would have raised the alarm count.
  seconds(6.0f);
  EXPECT_EQ(plays("alarm"), 1);
  EXPECT_FALSE(animatorBool("Fade", "Start"));
}

// A police car with its arrest trigger below, the player's car, the camera and the HUD.
class ArrestTest : public EncounterTest {
 protected:
  // Also called by hand inside a test, after the world is restarted, so everything a case needs
  // has to be set up again here, including the arrest pointer.
  void SetUp() override {
    EncounterTest::SetUp();
    world.loadText(R"({"objects": [
      {"name": "Road", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [60, 1, 300]}]},
      {"name": "PoliceCar", "position": [0, 1, 20], "components": [{"type": "Rigidbody", "mass": 1200},
        {"type": "BoxCollider", "size": [1.8, 1, 4.2]}, {"type": "VehicleController"}],
       "children": [{"name": "Arrest", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [6, 3, 8]},
         {"type": "AudioSource", "playOnAwake": false},
         {"type": "PoliceArrest", "arrestSound": {"name": "siren", "length": 2}, "animatedCamera": "shot"}]}]},
      {"name": "PlayerCar", "tag": "Vehicle", "position": [0, 1, 0], "components": [{"type": "Rigidbody", "mass": 1200},
        {"type": "BoxCollider", "size": [1.8, 1, 4.2]}, {"type": "VehicleController"}]},
      {"name": "MainCamera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
      {"name": "Canvas", "children": [{"name": "HUD", "components": [{"type": "CanvasGroup"}]}]}
    ], "templates": [{"id": "shot", "name": "ArrestShot", "components": [{"type": "Camera"}]}]})");
    seconds(1.0f);
    arrest = world.component<PoliceArrest>("PoliceCar/Arrest");
  }
  // Waits for the log to mention PlayerCar, which marks the arrest, and gives up after ten
  // seconds. It reports nothing either way, so the caller has to check the log itself.
  void driveIn() {
    world.component<VehicleController>("PlayerCar")->state()->playerDriving = true;
    world->input().setAxis("Throttle", 1.0f);
    for (int i = 0; i < 500 && !world.log().contains("PlayerCar"); ++i) world.frames(1);
  }

  PoliceArrest* arrest = nullptr;
};

TEST_F(ArrestTest, ArrestFreezesBothCarsHidesTheHudAndPlaysTheShot) {
  driveIn();
  ASSERT_TRUE(world.log().contains("PlayerCar"));
  for (const char* car : {"PlayerCar", "PoliceCar"}) {
    SCOPED_TRACE(car);
    EXPECT_FALSE(world.component<VehicleController>(car)->enabled());
    // The disabled controller stops the driving and the constraints stop the body, so neither
    // throttle nor momentum can carry a car on.
    EXPECT_EQ(world.component<Rigidbody>(car)->constraints, static_cast<int>(FreezeAll));
  }
  const auto& hud = *world.component<CanvasGroup>("Canvas/HUD");
  EXPECT_FLOAT_EQ(hud.alpha, 0.0f);
  EXPECT_FALSE(hud.interactable);
  EXPECT_FALSE(hud.blocksRaycasts);
  EXPECT_FALSE(shown("MainCamera"));
  EXPECT_EQ(plays("siren"), 1);
  SceneObject* shot = world->find("ArrestShot");
  ASSERT_NE(shot, nullptr);
  // Measured from the Arrest child and not from the world's origin: the shot appears six units
  // away on each axis.
  const glm::vec3 offset = shot->position() - object("PoliceCar/Arrest")->position();
  EXPECT_NEAR(glm::length(offset - glm::vec3(6.0f)), 0.0f, 0.05f);

  const glm::vec3 held = object("PlayerCar")->position();
  // The throttle is still fully on, so staying put shows that the freeze holds.
  seconds(3.0f);
  EXPECT_LT(glm::length(object("PlayerCar")->position() - held), 0.05f);
  EXPECT_FALSE(GameManager::GameOver);  // the shot still runs

  // A second car entering changes nothing.
  arrest->Enter(*object("PlayerCar"));
  world.frames(1);
  EXPECT_EQ(plays("siren"), 1);
  EXPECT_EQ(named("ArrestShot"), 1);
}

// The mission is lost when the main camera returns, when the shot disappears, when a time limit
// runs out, or at once if there is no shot. The third case waits 400 frames, eight seconds, on top
// of the two already spent, so the limit has to fall between two and about ten seconds.
TEST_F(ArrestTest, ArrestLosesTheMissionOnceTheShotIsOver) {
  struct Case {
    const char* name;
    bool withShot;
    std::function<void(TestWorld&)> endShot;  // what the end of the shot does
  };
  const Case cases[] = {
      {"camera handed back", true, [](TestWorld& w) { w.object("MainCamera")->setActive(true); }},
      {"shot removed without handing back", true, [](TestWorld& w) { w->destroy(*w->find("ArrestShot")); }},
      {"shot that never hands back", true, [](TestWorld& w) { w.frames(8 * 50); }},
      {"no shot to play", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.restart();
    // The log is not tied to one case, and the count of Arrested below has to start from nothing.
    world.log().clear();
    // gtest calls this once per test, so the later cases need it by hand after the restart. It
    // reloads the scene, clears GameOver and fetches the new arrest pointer.
    SetUp();
    // Has to come before Enter, which is where the shot is created.
    if (!c.withShot) arrest->animatedCamera = TemplateRef();
    arrest->Enter(*object("PlayerCar"));
    // Without a shot no frame is run, so the loss must already be set when Enter returns.
    if (c.endShot) {
      seconds(2.0f);
      EXPECT_FALSE(GameManager::GameOver);
      c.endShot(world);
      // Gives the component a chance to notice that the shot has ended before the result is read.
      world.frames(2);
    }
    EXPECT_TRUE(GameManager::GameOver);
    EXPECT_EQ(world.log().count("Arrested"), 1);
    // Both cars stay where the police stopped them.
    EXPECT_FALSE(world.component<VehicleController>("PlayerCar")->enabled());
  }
}

TEST_F(EncounterTest, OnlyThePlayersCarRunsAPersonOver) {
  struct Case {
    const char* name;
    const char* component;
    // Used as the hitter's tag. The body, size and speed are the same in each case, so only the
    // tag can make the difference.
    const char* hitter;
    bool protectedAfterStart;
    bool lost;
  };
  const Case cases[] = {
      {"car hits the person", "Kil1stLevel", "Vehicle", false, true},
      {"player walks into the person", "Kil1stLevel", "Player", false, false},
      {"car hits the girlfriend", "KillGirlFriend", "Vehicle", false, true},
      {"player walks into the girlfriend", "KillGirlFriend", "Player", false, false},
      {"car hits the protected girlfriend", "KillGirlFriend", "Vehicle", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.restart();
    // TearDown runs once for the whole test and not between cases, so a loss in the first would
    // otherwise carry into the second.
    GameManager::GameOver = false;
    // The two components use different field names for the template they leave behind, and the
    // scene text has to use the right one.
    const std::string field = std::string(c.component) == "Kil1stLevel" ? "ragd" : "ragdObject";
    world.loadText(std::string(R"({"objects": [
      {"name": "Road", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [60, 1, 300]}]},
      {"name": "Person", "position": [0, 1, 10], "rotation": [0, 45, 0], "components": [
        {"type": "BoxCollider", "size": [0.6, 2, 0.6]}, {"type": ")") +
                   c.component + R"(", ")" + field + R"(": "ragdoll"}]},
      {"name": "Hitter", "tag": ")" +
                   c.hitter +
                   R"(", "position": [0, 1.2, 0], "components": [{"type": "Rigidbody", "mass": 800},
        {"type": "BoxCollider", "size": [1.8, 1, 3]}]}
    ], "templates": [{"id": "ragdoll", "name": "Ragdoll"}]})");
    world.frames(1);
    // Set after the first frame because starting the scene clears this flag; written into the
    // scene text it would have no effect.
    if (c.protectedAfterStart) world.component<KillGirlFriend>("Person")->donKill = true;
    // At 12 units a second the roughly eight-unit gap takes about 0.7 s, so the 1.5 s below leaves
    // time for the collision. The hit comes from physics here, not from a direct call.
    world.component<Rigidbody>("Hitter")->setVelocity({0.0f, 0.0f, 12.0f});
    seconds(1.5f);
    EXPECT_EQ(GameManager::GameOver, c.lost);
    // The person disappears exactly when the mission is lost, and the ragdoll takes their place.
    EXPECT_EQ(object("Person") == nullptr, c.lost);
    SceneObject* ragdoll = world->find("Ragdoll");
    ASSERT_EQ(named("Ragdoll"), c.lost ? 1 : 0);
    if (ragdoll) {
      // The ragdoll must take over the person's place and 45-degree turn; otherwise the body would
      // visibly jump when the two are exchanged.
      EXPECT_NEAR(glm::length(ragdoll->position() - glm::vec3(0.0f, 1.0f, 10.0f)), 0.0f, 1e-3f);
      EXPECT_NEAR(glm::degrees(glm::eulerAngles(ragdoll->rotation()).y), 45.0f, 0.1f);
    }
  }
}

// The scene asks for protection, yet the hit still loses the mission, so the flag must have been
// cleared at the start. Protection has to be granted while the mission runs.
TEST_F(EncounterTest, GirlFriendIsUnprotectedWhenTheSceneStarts) {
  world.loadText(R"({"objects": [
    {"name": "GirlFriend", "components": [{"type": "KillGirlFriend", "donKill": true, "ragdObject": "ragdoll"}]},
    {"name": "Car", "tag": "Vehicle"}
  ], "templates": [{"id": "ragdoll", "name": "Ragdoll"}]})");
  world.frames(1);
  world.component<KillGirlFriend>("GirlFriend")->Hit(*object("Car"));
  EXPECT_TRUE(GameManager::GameOver);
}

}  // namespace
}  // namespace cm
