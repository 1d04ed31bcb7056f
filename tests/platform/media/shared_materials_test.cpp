// Shared materials: a picture set on a material shows on every renderer of it, across scene changes.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/media/mesh_renderer.h"
#include "platform/media/shared_materials.h"
#include "support/harness.h"

namespace cm {
namespace {

constexpr const char* models = R"({"objects": [
  {"name": "Preview", "components": [{"type": "MeshRenderer", "mesh": "body", "material": "Shirt", "mainTexture": "plain"}]},
  {"name": "Player", "components": [{"type": "MeshRenderer", "mesh": "body", "material": "Shirt", "mainTexture": "plain"}]},
  {"name": "Car", "components": [{"type": "MeshRenderer", "mesh": "car", "material": "Paint", "mainTexture": "red"}]},
  {"name": "Bare", "components": [{"type": "MeshRenderer", "mesh": "box", "mainTexture": "grey"}]}
]})";

TEST(SharedMaterialsTest, APictureSetOnAMaterialShowsOnEveryRendererOfItAndOnNoOther) {
  TestWorld world;
  world.loadText(models);
  auto shown = [&](const char* path) {
    return ShownMainTexture(world.engine(), *world.component<MeshRenderer>(path));
  };
  // Nothing set yet: each shows what it was designed with.
  EXPECT_EQ(shown("Preview"), "plain");
  EXPECT_EQ(shown("Car"), "red");

  SharedMaterials::Of(world.engine()).setMainTexture("Shirt", "stripes");
  SharedMaterials::Of(world.engine()).setMainTexture("Shirt", "checks");  // the last one counts
  EXPECT_EQ(shown("Preview"), "checks");
  EXPECT_EQ(shown("Player"), "checks");
  EXPECT_EQ(shown("Car"), "red");
  EXPECT_EQ(shown("Bare"), "grey");  // a renderer without a material never takes a shared picture
  SharedMaterials::Of(world.engine()).setMainTexture("", "stripes");
  EXPECT_EQ(shown("Bare"), "grey");

  // A later scene's models of the material show it too; a new run starts from the designed look.
  world.setBuildList({{"Next", world.writeFile("next.json", models)}});
  world.switchScene(0);
  world.frames(1);
  EXPECT_EQ(shown("Player"), "checks");
  world.restart();
  world.loadText(models);
  EXPECT_EQ(shown("Player"), "plain");
}

}  // namespace
}  // namespace cm
