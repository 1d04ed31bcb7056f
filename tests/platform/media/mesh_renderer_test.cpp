// Mesh renderers: drawn only when switched on, on an active object, with a mesh.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/media/camera.h"
#include "platform/media/mesh_renderer.h"
#include "support/harness.h"

namespace cm {
namespace {

TEST(MeshRendererTest, VisibleOnlyWhenOnActiveAndWithAMesh) {
  TestWorld world;
  world.loadText(R"({"objects": [
    {"name": "Marker", "components": [{"type": "MeshRenderer", "mesh": "ring"}]},
    {"name": "Off", "components": [{"type": "MeshRenderer", "mesh": "ring", "enabled": false}]},
    {"name": "Empty", "components": [{"type": "MeshRenderer"}]},
    {"name": "Parent", "active": false, "children": [{"name": "Child", "components": [{"type": "MeshRenderer", "mesh": "ring"}]}]}
  ]})");
  world.frames(1);
  EXPECT_TRUE(world.component<MeshRenderer>("Marker")->isVisible());
  EXPECT_FALSE(world.component<MeshRenderer>("Off")->isVisible());
  EXPECT_FALSE(world.component<MeshRenderer>("Empty")->isVisible());
  EXPECT_FALSE(world.component<MeshRenderer>("Parent/Child")->isVisible());

  // Switching the renderer off leaves the object, and whatever else it carries, in the scene.
  MeshRenderer& marker = *world.component<MeshRenderer>("Marker");
  marker.setEnabled(false);
  EXPECT_FALSE(marker.isVisible());
  EXPECT_TRUE(marker.object().activeInHierarchy());
  world.object("Parent")->setActive(true);
  EXPECT_TRUE(world.component<MeshRenderer>("Parent/Child")->isVisible());
}

// Seen means drawn and inside some enabled camera's view; the box follows the object's pose and scale.
TEST(MeshRendererTest, SeenByACameraOnlyInsideItsView) {
  TestWorld world;
  world.loadText(R"({"objects": [
    {"name": "Eye", "components": [{"type": "Camera", "farClipPlane": 100}]},
    {"name": "Ahead", "position": [0, 0, 10], "components": [{"type": "MeshRenderer", "mesh": "body"}]},
    {"name": "Behind", "position": [0, 0, -10], "components": [{"type": "MeshRenderer", "mesh": "body"}]},
    {"name": "Far", "position": [0, 0, 150], "components": [{"type": "MeshRenderer", "mesh": "body"}]},
    {"name": "Wide", "position": [15, 0, 10], "components": [{"type": "MeshRenderer", "mesh": "body",
      "center": [-10, 0, 0], "size": [2, 2, 2]}]},
    {"name": "Empty", "position": [0, 0, 10], "components": [{"type": "MeshRenderer"}]}
  ]})");
  world.frames(1);
  auto seen = [&](const char* name) { return world.component<MeshRenderer>(name)->seenByAnyCamera(); };
  EXPECT_TRUE(seen("Ahead"));
  EXPECT_FALSE(seen("Behind"));
  EXPECT_FALSE(seen("Far"));
  EXPECT_FALSE(seen("Empty"));
  // Its box sits 10 units off its origin, which alone is outside the view at this distance.
  EXPECT_TRUE(seen("Wide"));
  world.object("Wide")->setLocalScale({0.1f, 1.0f, 1.0f});
  EXPECT_FALSE(seen("Wide"));

  const Bounds box = world.component<MeshRenderer>("Ahead")->worldBounds();
  EXPECT_FLOAT_EQ(box.min.z, 9.5f);
  EXPECT_FLOAT_EQ(box.max.z, 10.5f);
  world.object("Behind")->setRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
  EXPECT_FALSE(seen("Behind"));
  world.component<Camera>("Eye")->setEnabled(false);
  EXPECT_FALSE(seen("Ahead"));
}

}  // namespace
}  // namespace cm

namespace cm {
namespace {

// A map camera over the whole city draws into a picture; if it counted, nothing out of the player's
// sight would ever be despawned.
TEST(MeshRendererTest, ACameraDrawingIntoAPictureDoesNotCountAsSeeing) {
  TestWorld world;
  world.loadText(R"({"objects": [
    {"name": "Map", "position": [0, 100, 0], "rotation": [90, 0, 0],
     "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 200, "targetTexture": "MiniMap"}]},
    {"name": "Car", "components": [{"type": "MeshRenderer", "mesh": "car"}]}
  ]})");
  world.frames(1);
  MeshRenderer& car = *world.component<MeshRenderer>("Car");
  EXPECT_FALSE(car.seenByAnyCamera());
  world.component<Camera>("Map")->targetTexture.clear();  // the same camera drawing to the screen
  EXPECT_TRUE(car.seenByAnyCamera());
}

}  // namespace
}  // namespace cm
