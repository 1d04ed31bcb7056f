// The story encounters as the shipped mission scenes wire them: buttons, triggers, canvases and markers.
#include <gtest/gtest.h>

#include <string>

#include "flow/GameManager.h"
#include "flow/Menu.h"
#include "platform/core/engine.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/vehicle_controller.h"
#include "platform/media/audio.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

namespace cm {
namespace {

// Drives a shipped scene from outside: a test boots a level, taps a button or moves the player or
// a car, lets frames pass and looks at what the scene shows and plays. Time moves only through
// frames, at 60 to the second. GoogleTest builds a fresh fixture, and so a fresh world, for each
// test.
class StoryScenesTest : public ::testing::Test {
 protected:
  // The shipped build list at that mission ("LevelN" is build index N), half a second in.
  void boot(const std::string& scene) {
    // Restarting first lets one test boot several scenes in turn.
    world.restart();
    // Drops the five letters of "Level", so "Level10" gives build index 10.
    world.startShippedScene(std::stoi(scene.substr(5)));
    ASSERT_EQ(world.activeSceneName(), scene);
    world.frames(30);
  }
  SceneObject* object(const char* path) { return world.object(path); }
  // False both for a missing object and for an inactive one. Where the object must be gone, the
  // tests compare object() with nullptr instead.
  bool shown(const char* path) { return object(path) && object(path)->activeInHierarchy(); }
  int plays(const char* clip) { return world->system<AudioSystem>()->countPlays(clip); }
  // Adding a half rounds to the nearest frame, so a product just below a whole number does not
  // lose one: 8.2 seconds are 492 frames.
  void seconds(float s) { world.frames(static_cast<int>(s * 60.0f + 0.5f)); }
  // Also false when there is no such panel.
  bool open(const char* path) {
    auto* panel = world.component<Menu>(path);
    return panel && panel->isOpen();
  }
  float hudAlpha() { return world.component<CanvasGroup>("Canvas/HUD")->alpha; }
  // The parked car as the player's car, put down at a point; the physics step sees it arrive.
  SceneObject& playerCarAt(glm::vec3 position) {
    SceneObject& car = *object("ParkedCar1");
    // Tagged before it is moved, so the car already carries the tag when physics finds it at the
    // new place.
    car.setTag("Vehicle");
    car.setPosition(position);
    return car;
  }

  TestWorld world{{.game = true}};
};

TEST_F(StoryScenesTest, Level4FirstCallAnsweredThenTheHalfWayPointRingsTheSecond) {
  boot("Level4");
  EXPECT_EQ(plays("phone_ring"), 1);  // the panel's animation rings it
  EXPECT_FALSE(shown("HalfWay"));
  EXPECT_FALSE(shown("CheckPoint"));
  EXPECT_FALSE(shown("LevelClear"));
  world.tap("StoryCanvas/FirstPhone/AnswerButton");
  EXPECT_EQ(plays("boss_call_1"), 1);
  EXPECT_FALSE(world.component<AudioSource>("StoryCanvas/FirstPhone")->isPlaying());
  EXPECT_TRUE(shown("MobilePhone"));
  EXPECT_TRUE(shown("HalfWay"));
  EXPECT_TRUE(shown("CheckPoint"));
  // Past the end of the first call, when its panel must be destroyed and not merely hidden.
  seconds(8.5f);
  EXPECT_EQ(object("StoryCanvas/FirstPhone"), nullptr);
  EXPECT_FALSE(shown("MobilePhone"));

  playerCarAt({4.0f, 1.0f, 0.0f});
  seconds(3.5f);
  // Fatal, since the steps below need the second phone on screen to tap it.
  ASSERT_TRUE(shown("StoryCanvas/SecondPhone"));
  EXPECT_TRUE(shown("EndMarker"));
  EXPECT_TRUE(world.component<AudioSource>("StoryCanvas/SecondPhone")->isPlaying());
  world.tap("StoryCanvas/SecondPhone/AnswerButton");
  EXPECT_EQ(plays("boss_call_2"), 1);
  EXPECT_FALSE(shown("CheckPoint"));
  EXPECT_EQ(world.component<Text>("Canvas/HUD/Objective")->text, "Drive to the meeting point");
  seconds(8.2f);
  EXPECT_TRUE(shown("LevelClear"));
  // Brings the time since the answer to 10.4 seconds. The way to finish is already open at 8.2,
  // and the panel has to be gone by now.
  seconds(2.2f);
  EXPECT_EQ(object("StoryCanvas/SecondPhone"), nullptr);
}

TEST_F(StoryScenesTest, Level4DeclinedCallStillOpensTheWayToTheHalfWayPoint) {
  boot("Level4");
  world.tap("StoryCanvas/FirstPhone/DeclineButton");
  EXPECT_FALSE(world.component<AudioSource>("StoryCanvas/FirstPhone")->isPlaying());
  EXPECT_TRUE(shown("HalfWay"));
  // A long wait, to show that the declined call neither resumes nor rings again: the count stays
  // at the one ring from the start.
  seconds(15.0f);
  EXPECT_FALSE(world.component<AudioSource>("StoryCanvas/FirstPhone")->isPlaying());
  EXPECT_EQ(plays("phone_ring"), 1);
  playerCarAt({4.0f, 1.0f, 0.0f});
  seconds(3.5f);
  EXPECT_TRUE(shown("StoryCanvas/SecondPhone"));
}

TEST_F(StoryScenesTest, Level8ConversationHidesTheHudAndShowsTheDeliveryPoint) {
  boot("Level8");
  EXPECT_FALSE(shown("LevelClear"));
  object("Player")->setPosition({-4.0f, 0.0f, -40.0f});
  // Twelve frames, enough for physics to notice the player at the new position.
  seconds(0.2f);
  // The HUD is hidden through its alpha, while the driving HUD below is switched off as an object,
  // so they need different checks.
  EXPECT_FLOAT_EQ(hudAlpha(), 0.0f);
  EXPECT_FALSE(shown("MainCamera"));
  EXPECT_TRUE(shown("TalkCamera"));
  EXPECT_FALSE(shown("DrivingHUD"));
  seconds(7.0f);
  EXPECT_FLOAT_EQ(hudAlpha(), 1.0f);
  EXPECT_TRUE(shown("MainCamera"));
  EXPECT_TRUE(shown("DrivingHUD"));
  EXPECT_TRUE(shown("PlayerBag"));
  EXPECT_TRUE(shown("LevelClear"));
  EXPECT_EQ(plays("contact_hands_bag"), 1);
}

TEST_F(StoryScenesTest, Level8RoadblockArrestsThePlayersCarAndTheMissionIsLost) {
  boot("Level8");
  SceneObject& car = playerCarAt({40.0f, 1.0f, 6.0f});
  seconds(0.2f);
  EXPECT_EQ(plays("police_arrest"), 1);
  EXPECT_FALSE(car.getComponent<VehicleController>()->enabled());
  EXPECT_EQ(car.getComponent<Rigidbody>()->constraints, static_cast<int>(FreezeAll));
  EXPECT_FALSE(world.component<VehicleController>("PoliceCar")->enabled());
  EXPECT_FLOAT_EQ(hudAlpha(), 0.0f);
  EXPECT_FALSE(shown("MainCamera"));
  // Asks only that the camera exists, not that it is active.
  EXPECT_TRUE(world->find("ArrestCamera"));
  // The slow-motion shot runs for 30 real seconds; when it gives the camera back the mission is lost.
  seconds(25.0f);
  // 25.2 seconds after the car was put down, so the shot is still running. The next wait brings it
  // to 31.2, just past its end.
  EXPECT_FALSE(shown("MainCamera"));
  EXPECT_FALSE(open("Panels/GameOverPanel"));
  seconds(6.0f);
  EXPECT_TRUE(shown("MainCamera"));
  EXPECT_TRUE(open("Panels/GameOverPanel"));
  EXPECT_TRUE(GameManager::GameOver);
}

TEST_F(StoryScenesTest, Level10DateHoldsTheCarInTheDarkThenTheGirlfriendHasJoined) {
  boot("Level10");
  EXPECT_FALSE(shown("HomeMarker"));
  SceneObject& car = playerCarAt({4.0f, 1.0f, 10.0f});
  // Samples the car while it is held. The next wait reaches 4.5 seconds, when it must be free
  // again with no constraint left on its body.
  seconds(0.5f);
  EXPECT_FALSE(car.getComponent<VehicleController>()->enabled());
  EXPECT_EQ(plays("date_hello"), 1);
  seconds(4.0f);
  EXPECT_TRUE(car.getComponent<VehicleController>()->enabled());
  EXPECT_EQ(car.getComponent<Rigidbody>()->constraints, 0);
  EXPECT_FALSE(shown("GirlFriend"));
  EXPECT_TRUE(shown("HomeMarker"));
  EXPECT_FALSE(shown("DateMarker"));
}

TEST_F(StoryScenesTest, RunningOverThePeopleWhoMustNotBeHitLosesTheMission) {
  struct Case {
    const char* scene;
    const char* person;
    const char* ragdoll;
  };
  for (const Case& c : {Case{"Level10", "GirlFriend", "GirlFriendRagdoll"},
                        Case{"Level11", "Bystander", "BystanderRagdoll"}}) {
    SCOPED_TRACE(c.scene);
    boot(c.scene);
    // Copied as a value, because the person is destroyed by the hit.
    const glm::vec3 at = object(c.person)->position();
    // Starts 6 units short of the person along z, unrotated, and moves at 10 units a second toward
    // them. That closes the gap in about 0.6 seconds, so the 1.5 seconds below leave time for the
    // hit and its consequences.
    SceneObject& car = playerCarAt(at + glm::vec3(0.0f, 0.1f, -6.0f));
    car.setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    car.getComponent<Rigidbody>()->setVelocity({0.0f, 0.0f, 10.0f});
    seconds(1.5f);
    EXPECT_EQ(object(c.person), nullptr);
    EXPECT_TRUE(world->find(c.ragdoll));
    EXPECT_TRUE(open("Panels/GameOverPanel"));
  }
}

}  // namespace
}  // namespace cm
