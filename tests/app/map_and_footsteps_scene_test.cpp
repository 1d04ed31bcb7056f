// The HUD's minimap and the player's footsteps as a shipped mission scene runs them.
#include <gtest/gtest.h>

#include <string>

#include "minimap/MiniMapGTA.h"
#include "platform/core/engine.h"
#include "platform/media/audio.h"
#include "platform/media/camera.h"
#include "platform/ui/ui.h"
#include "presentation/FootstepPlayer.h"
#include "support/harness.h"

namespace cm {
namespace {

constexpr int level3 = 3;
constexpr const char* map = "Canvas/HUD/MiniMap/View/Map";

class MapAndFootstepsSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.startShippedScene(level3);
    world.frames(60);
  }
  glm::vec2 screenPoint(const char* path) { return world.component<RectTransform>(path)->screenPoint(); }
  void expectPlayerIconAtWindowCentre() {
    const glm::vec2 icon = screenPoint("Canvas/HUD/MiniMap/View/Map/PlayerIcon");
    const glm::vec2 centre = screenPoint("Canvas/HUD/MiniMap/View");
    EXPECT_NEAR(icon.x, centre.x, 0.5f);
    EXPECT_NEAR(icon.y, centre.y, 0.5f);
  }
  int steps() {
    int n = 0;
    for (const AudioEvent& e : world->system<AudioSystem>()->events())
      if (e.clip.rfind("Step_Concrete_", 0) == 0 && e.object == "Player/Feet") ++n;
    return n;
  }

  TestWorld world{{.game = true}};
};

TEST_F(MapAndFootstepsSceneTest, MapPictureComesFromATopDownCameraSpanningTheMapsScale) {
  const Image& picture = *world.component<Image>(map);
  const MiniMapGTA& minimap = *world.component<MiniMapGTA>(map);
  const Camera* camera = nullptr;
  for (SceneObject* o : world->allObjects())
    if (const Camera* c = o->getComponent<Camera>();
        c && !c->targetTexture.empty() && c->targetTexture == picture.sprite)
      camera = c;
  ASSERT_NE(camera, nullptr) << "no camera draws the picture " << picture.sprite;
  EXPECT_TRUE(camera->orthographic);
  EXPECT_FLOAT_EQ(camera->orthographicSize * 2.0f, minimap.terrainScale.y);
  EXPECT_FLOAT_EQ(camera->orthographicSize * 2.0f * camera->aspect, minimap.terrainScale.x);
  EXPECT_NEAR(glm::dot(camera->object().forward(), glm::vec3(0.0f, -1.0f, 0.0f)), 1.0f, 1e-4f);
  // The map's own picture is centred on the world origin, under the camera.
  EXPECT_NEAR(camera->object().position().x, 0.0f, 1e-4f);
  EXPECT_NEAR(camera->object().position().z, 0.0f, 1e-4f);
}

TEST_F(MapAndFootstepsSceneTest, MapFollowsThePlayerWalkingAndShowsOnlyTheShownTargets) {
  expectPlayerIconAtWindowCentre();
  const glm::vec2 mapBefore = world.component<RectTransform>(map)->anchoredPosition;
  world->input().setAxis("Vertical", 1.0f);
  world.frames(90);
  world->input().setAxis("Vertical", 0.0f);
  world.frames(2);
  expectPlayerIconAtWindowCentre();
  EXPECT_GT(glm::distance(world.component<RectTransform>(map)->anchoredPosition, mapBefore), 2.0f);
  // The chain's first checkpoint is live, the parking end is hidden until the chain is done, the fourth
  // icon has no target in this mission.
  EXPECT_TRUE(world.object("Canvas/HUD/MiniMap/View/TargetIcon1")->activeSelf());
  EXPECT_FALSE(world.object("Canvas/HUD/MiniMap/View/TargetIcon3")->activeSelf());
  EXPECT_FALSE(world.object("Canvas/HUD/MiniMap/View/TargetIcon4")->activeSelf());
}

TEST_F(MapAndFootstepsSceneTest, PlayerLandingOnTheStreetPlaysAConcreteStep) {
  const int atStart = steps();
  EXPECT_GE(atStart, 1);  // standing on the street when the scene starts
  world->input().pressButton("Jump");
  world.frames(120);
  EXPECT_GT(steps(), atStart);
}

TEST_F(MapAndFootstepsSceneTest, WalkingDownTheStreetStepsStrideByStride) {
  const int standing = steps();
  world.frames(60);
  EXPECT_EQ(steps(), standing);  // standing still is silent
  world->input().setAxis("Vertical", 1.0f);
  world.frames(120);  // two seconds at walking pace: about five units, seven landings of either foot
  world->input().setAxis("Vertical", 0.0f);
  EXPECT_GE(steps() - standing, 5);
}

}  // namespace
}  // namespace cm
