// Route markers, the police cars' shared crash shot, the driving prompt and the car follower.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "missions/CalculateDistance.h"
#include "missions/CollisionPolice.h"
#include "missions/Level12Manager.h"
#include "missions/UpdateMapPoints.h"
#include "platform/core/engine.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/media/audio.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

namespace cm {
namespace {

// Checks how markers move on, how police cars appear and share one crash shot, when the driving
// prompt shows and how an agent follows a car. One JSON scene serves the fixture's tests and is
// booted under a different level name where behaviour depends on it, while the follower test
// builds its own small world. Messages and direct calls start each step, and the results are read
// from active flags, canvas groups, audio sources and spawned objects. The crash shot is guarded
// by a static flag shared by the police cars.
constexpr const char* routeScene = R"({"objects": [
  {"name": "Player", "tag": "Player", "position": [0, 0, 0], "components": [
    {"type": "UpdateMapPoints", "previousPoint": "Route/A", "nextPoint": "Route/B", "pointActive": "Route/Map",
     "level6PoliceCars": "Police"},
    {"type": "Level12Manager", "previousPoint": "Route/B", "nextPoint": "Route/C", "levelClearPoint": "Route/Exit"}]},
  {"name": "Route", "children": [{"name": "A"}, {"name": "B", "active": false}, {"name": "Map", "active": false},
    {"name": "C", "active": false}, {"name": "Exit", "active": false}]},
  {"name": "MainCamera", "tag": "MainCamera", "components": [{"type": "AudioSource", "playOnAwake": false}]},
  {"name": "Hud", "components": [{"type": "CanvasGroup"}]},
  {"name": "DriveHud", "components": [{"type": "CanvasGroup"}]},
  {"name": "Radio", "components": [{"type": "AudioSource", "playOnAwake": false}]},
  {"name": "Police", "children": [
    {"name": "Police1", "position": [20, 1, 0], "components": [{"type": "CollisionPolice", "mainCamera": "MainCamera",
      "animatedCamera": "crash", "canvas1": "Hud", "canvas2": "DriveHud"}]},
    {"name": "Police2", "position": [40, 1, 0], "components": [{"type": "CollisionPolice", "mainCamera": "MainCamera",
      "animatedCamera": "crash", "canvas1": "Hud", "canvas2": "DriveHud"}]}]},
  {"name": "MyCar", "tag": "Vehicle", "position": [0, 1, 30], "components": [{"type": "DriveState"}]},
  {"name": "Pickup", "position": [0, 0, 5], "components": [{"type": "CalculateDistance", "Target": "Player",
    "Text": "Prompt"}]},
  {"name": "Prompt", "active": false}
],
"templates": [{"id": "crash", "name": "CrashCamera", "components": [{"type": "Camera"}]}]})";

class RouteTest : public ::testing::Test {
 protected:
  // The scene name is a parameter because the Police group starts hidden under Level6 but stays
  // visible under Level4, with the same scene text in both.
  void boot(const std::string& scene) {
    world.restart();
    // The build list has one entry, so index 0 below is the scene just written.
    world.setBuildList({{scene, world.writeFile("route.json", routeScene)}});
    world.switchScene(0);
    world.frames(1);
  }
  SceneObject& object(const char* path) { return *world.object(path); }
  bool shown(const char* path) { return object(path).activeSelf(); }
  // Counts by name over the whole world, because spawned copies of a template have no fixed path
  // and a second copy would otherwise go unnoticed.
  int count(const std::string& name) {
    int n = 0;
    for (SceneObject* o : world->allObjects()) n += o->name() == name ? 1 : 0;
    return n;
  }

  TestWorld world{{.game = true}};
};

// The two components form a chain: Route/B is the next point of UpdateMapPoints and the previous
// point of Level12Manager, so the second step hides what the first one opened.
TEST_F(RouteTest, MarkersMoveOnAndTheTycoonCashShowsTheWayOut) {
  boot("Level4");
  EXPECT_TRUE(shown("Police"));  // hidden in the police mission only
  // Sent by name to the object, so the test does not depend on which component answers.
  object("Player").sendMessage("UpdatePointsOnMap");
  EXPECT_FALSE(shown("Route/A"));
  EXPECT_TRUE(shown("Route/B"));
  EXPECT_TRUE(shown("Route/Map"));
  world.component<Level12Manager>("Player")->level12UpdatePoint();
  EXPECT_FALSE(shown("Route/B"));
  EXPECT_TRUE(shown("Route/C"));
  EXPECT_TRUE(shown("Route/Exit"));
}

TEST_F(RouteTest, PoliceCarsWaitHiddenUntilCalled) {
  boot("Level6");
  EXPECT_FALSE(shown("Police"));
  object("Player").sendMessage("Level6ActivePoliceCars");
  EXPECT_TRUE(shown("Police"));
}

TEST_F(RouteTest, OnlyTheFirstRamIntoAnyPoliceCarCounts) {
  boot("Level6");
  object("Player").sendMessage("Level6ActivePoliceCars");
  world.frames(1);
  // The flag is static and outlives a world, so this also checks that a freshly booted scene
  // begins with the shot still available. True means no ram has counted yet.
  EXPECT_TRUE(CollisionPolice::oneTime);
  auto* first = world.component<CollisionPolice>("Police/Police1");
  auto* second = world.component<CollisionPolice>("Police/Police2");
  first->Rammed(object("Player"));  // only a vehicle counts
  EXPECT_TRUE(CollisionPolice::oneTime);
  EXPECT_EQ(count("CrashCamera"), 0);

  first->Rammed(object("MyCar"));
  EXPECT_FALSE(CollisionPolice::oneTime);
  EXPECT_FALSE(shown("MainCamera"));
  EXPECT_FLOAT_EQ(world.component<CanvasGroup>("Hud")->alpha, 0.0f);
  EXPECT_FALSE(world.component<CanvasGroup>("DriveHud")->blocksRaycasts);
  // No police car's settings mention Radio, so the crash has to silence sound sources beyond those
  // it is wired to.
  EXPECT_FALSE(world.component<AudioSource>("Radio")->enabled());
  ASSERT_EQ(count("CrashCamera"), 1);
  // Police1 stands at (20, 1, 0) and the camera appears four units off on each axis: (24, 5, 4).
  EXPECT_NEAR(glm::distance(world->find("CrashCamera")->position(), glm::vec3(24, 5, 4)), 0.0f, 1e-4f);

  // The crash shot brings the sound back; a second police car rammed changes nothing.
  world.component<AudioSource>("Radio")->setEnabled(true);
  // Both cars are tried again. Radio was switched back on just before, so a repeated shot would
  // show up as silence as well as a second camera.
  second->Rammed(object("MyCar"));
  first->Rammed(object("MyCar"));
  EXPECT_EQ(count("CrashCamera"), 1);
  EXPECT_TRUE(world.component<AudioSource>("Radio")->enabled());
}

TEST_F(RouteTest, ThePromptShowsWhileThePlayerDrivesNearIt) {
  boot("Level4");
  struct Case {
    float away;  // units from the prompt's object to the player
    bool seated, driving, shown;
  };
  // The player must be seated, driving and closer than ten units: 9.9 shows the prompt and exactly
  // 10.0 does not. The far cases follow the near ones, so they also prove that a visible prompt is
  // hidden again.
  const Case cases[] = {
      {5.0f, false, false, false}, {5.0f, true, false, false}, {5.0f, true, true, true},
      {9.9f, true, true, true},    {10.0f, true, true, false}, {30.0f, true, true, false},
  };
  SceneObject& player = object("Player");
  auto* state = world.component<DriveState>("MyCar");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.away);
    player.setParent(c.seated ? &object("MyCar") : nullptr);
    // Set after the parent changes. MyCar stands at z 30, so the distances in the table hold only
    // if this is a world position.
    player.setPosition({0, 0, 5 + c.away});
    state->playerDriving = c.driving;
    world.frames(1);
    EXPECT_EQ(shown("Prompt"), c.shown);
  }
}

TEST(FollowingScriptTest, TheAgentHeadsForWhereTheCarIsNow) {
  TestWorld world{{.game = true, .frameTime = 0.02f}};
  world.loadText(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [
      {"type": "BoxCollider", "size": [60, 1, 60]}, {"type": "WalkableSurface"}]},
    {"name": "PlayerCar", "position": [15, 0, 15]},
    {"name": "Police", "position": [-15, 0, -15], "components": [
      {"type": "NavMeshAgent", "speed": 10}, {"type": "FollowingScript", "playerCar": "PlayerCar"}]}
  ]})");
  world.frames(2);
  auto* agent = world.component<NavMeshAgent>("Police");
  EXPECT_NEAR(glm::distance(agent->destination(), glm::vec3(15, 0, 15)), 0.0f, 0.5f);
  world.object("PlayerCar")->setPosition({-15, 0, 15});
  // One frame is enough, so the destination has to be refreshed continually and not just at the
  // start.
  world.frames(1);
  EXPECT_NEAR(glm::distance(agent->destination(), glm::vec3(-15, 0, 15)), 0.0f, 0.5f);
  // Six seconds at 0.02 s a frame. At speed 10 the agent could cover about 60 units, twice the
  // roughly 30 it has to travel.
  world.frames(300);
  EXPECT_LT(glm::distance(world.object("Police")->position(), glm::vec3(-15, 0, 15)), 2.0f);
}

}  // namespace
}  // namespace cm
