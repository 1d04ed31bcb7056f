// Mesh renderers: drawn only when switched on, on an active object, with a mesh.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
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

}  // namespace
}  // namespace cm
