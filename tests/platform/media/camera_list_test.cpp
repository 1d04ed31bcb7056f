// The engine's list of cameras that can see follows every way a camera is switched on and off.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/engine.h"
#include "platform/media/camera.h"
#include "support/harness.h"

namespace cm {
namespace {

// A box straight ahead of a camera at the origin looking down +z; one behind it is seen only by a
// camera turned round.
const Bounds ahead{{-1, -1, 10}, {1, 1, 12}};
const Bounds behind{{-1, -1, -12}, {1, 1, -10}};

TEST(CameraListTest, FollowsActivationEnablingRemovalAndSceneLoads) {
  TestWorld world;
  world.loadText(R"({"objects": [
    {"name": "Rig", "children": [
      {"name": "Rear", "rotation": [0, 180, 0], "components": [{"type": "Camera"}]}]},
    {"name": "Parked", "active": false, "rotation": [0, 180, 0], "components": [{"type": "Camera"}]}
  ]})");
  Engine& engine = world.engine();
  auto seesBehind = [&] { return Camera::VisibleToAnyCamera(engine, behind); };
  EXPECT_TRUE(seesBehind());
  EXPECT_FALSE(Camera::VisibleToAnyCamera(engine, ahead));

  // A parent switched off takes its children's cameras out; on again, they are back.
  world.object("Rig")->setActive(false);
  EXPECT_FALSE(seesBehind());
  EXPECT_TRUE(Camera::AllCameras(engine).empty());
  world.object("Parked")->setActive(true);
  EXPECT_TRUE(seesBehind());
  world.object("Parked")->setActive(false);
  world.object("Rig")->setActive(true);
  EXPECT_TRUE(seesBehind());

  // Enabled and disabled on the component itself.
  Camera& rear = *world.component<Camera>("Rig/Rear");
  rear.setEnabled(false);
  EXPECT_FALSE(seesBehind());
  rear.setEnabled(true);
  EXPECT_TRUE(seesBehind());

  // A camera added to a live object, and a camera's object removed.
  SceneObject& front = engine.createObject("Front");
  front.addComponent<Camera>();
  EXPECT_TRUE(Camera::VisibleToAnyCamera(engine, ahead));
  EXPECT_EQ(Camera::AllCameras(engine), (std::vector<Camera*>{&rear, front.getComponent<Camera>()}));
  engine.destroy(*world.object("Rig"));
  world.frames(1);
  EXPECT_FALSE(seesBehind());
  EXPECT_EQ(Camera::AllCameras(engine).size(), 1u);

  // A component removed on its own, then a camera that arrives with a loaded scene.
  engine.destroy(*front.getComponent<Camera>());
  world.frames(1);
  EXPECT_FALSE(Camera::VisibleToAnyCamera(engine, ahead));
  world.loadText(R"({"objects": [{"name": "Late", "components": [{"type": "Camera"}]}]})", "late.json");
  EXPECT_TRUE(Camera::VisibleToAnyCamera(engine, ahead));
}

TEST(CameraListTest, MainIsTheFirstCreatedTaggedObjectsCamera) {
  TestWorld world;
  Engine& engine = world.engine();
  SceneObject& first = engine.createObject("First");
  first.setTag("MainCamera");
  Camera& firstCamera = first.addComponent<Camera>();
  firstCamera.setEnabled(false);
  SceneObject& second = engine.createObject("Second");
  second.setTag("MainCamera");
  Camera& secondCamera = second.addComponent<Camera>();
  SceneObject& untagged = engine.createObject("Untagged");
  untagged.addComponent<Camera>();
  EXPECT_EQ(Camera::Main(engine), &secondCamera);
  // Switched on after the second, the first created still comes first.
  firstCamera.setEnabled(true);
  EXPECT_EQ(Camera::Main(engine), &firstCamera);
  // Only an object's first camera counts, as a lookup by type finds it.
  firstCamera.setEnabled(false);
  Camera& extra = first.addComponent<Camera>();
  EXPECT_TRUE(extra.isActiveAndEnabled());
  EXPECT_EQ(Camera::Main(engine), &secondCamera);
  second.setTag("Untagged");
  EXPECT_EQ(Camera::Main(engine), nullptr);
}

}  // namespace
}  // namespace cm
