// The barrels round the target building, the building they blow up, ragdolls that go, and contact
// hazards that hurt the player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/ClickOrTapToExplode.h"
#include "combat/DestroyingBuilding.h"
#include "combat/ObjectDamage.h"
#include "platform/core/engine.h"
#include "platform/kits/character/third_person_controller.h"
#include "platform/kits/shatter/mesh_shatter.h"
#include "platform/ui/ui_canvas.h"
#include "support/harness.h"

namespace cm {
namespace {

// Gives three objects, the barrel with its own blast and arrow, numbered alike. The text ends in a
// comma, so another object has to follow it in the list.
std::string Barrel(int n) {
  const std::string i = std::to_string(n);
  return R"({"name": "Barrel)" + i + R"(", "tag": "Barrel", "components": [{"type": "DestroyingBuilding",
    "blast": "Blast)" +
         i + R"(", "thisArrow": "Arrow)" + i + R"(", "buildingHealthImage": "HealthImage",
    "buildingDestroyed": "Destroyed", "mainCamera": "Camera", "canvas1": "Hud", "canvas2": "DrivingHud",
    "animatedCamera": "demolitionCamera", "buildingActive": "Building"}]},
    {"name": "Blast)" +
         i + R"("}, {"name": "Arrow)" + i + R"("},)";
}

// Three barrels share one building, camera, health image and pair of HUDs. The roof is a child
// with its own MeshShatter, so the tests can tell whether the blast reaches below the building
// itself.
std::string BarrelScene() {
  return R"({"objects": [)" + Barrel(1) + Barrel(2) + Barrel(3) + R"(
    {"name": "Player", "tag": "Player", "position": [5, 0, 5], "components": [
      {"type": "UpdateMapPoints", "pointActive": "MapArrow"}]},
    {"name": "MapArrow", "active": false},
    {"name": "Camera", "tag": "MainCamera"},
    {"name": "Hud", "components": [{"type": "CanvasGroup"}]}, {"name": "DrivingHud", "components": [{"type": "CanvasGroup"}]},
    {"name": "HealthImage"}, {"name": "Destroyed"},
    {"name": "Fire", "active": false}, {"name": "FireExplosion", "active": false},
    {"name": "Building", "tag": "Remove", "position": [0, 5, 20], "components": [
      {"type": "BoxCollider", "size": [10, 10, 10]}, {"type": "MeshShatter", "pieces": 8},
      {"type": "ClickOrTapToExplode", "fireExplosion": "FireExplosion", "Fire": "Fire"}],
      "children": [{"name": "Roof", "components": [{"type": "BoxCollider", "size": [10, 1, 10]}, {"type": "MeshShatter", "pieces": 4}]}]}],
    "templates": [{"id": "demolitionCamera", "name": "DemolitionCamera"}]})";
}

class BarrelsTest : public ::testing::Test {
 protected:
  // The two frames let the components set up the scene before a test looks at it.
  void SetUp() override {
    world.loadText(BarrelScene());
    world.frames(2);
  }
  DestroyingBuilding& barrel(int n) {
    return *world.component<DestroyingBuilding>("Barrel" + std::to_string(n));
  }
  bool shown(const std::string& name) { return world.object(name)->activeSelf(); }
  // A destroyed object can still be found until a later frame removes it, so being found is not
  // enough: it must not be marked for removal either.
  bool there(const std::string& name) { return world.object(name) && !world.object(name)->pendingRemoval(); }

  TestWorld world{{.game = true}};
};

TEST_F(BarrelsTest, TheFirstTwoBarrelsOnlyBlowThemselvesUp) {
  // The scene text does not mark these objects inactive; they have to be hidden during the setup.
  EXPECT_FALSE(shown("HealthImage") || shown("Destroyed") || shown("Blast1") || shown("Blast2") ||
               shown("Blast3"));
  // The counter is static and outlives a world, so a count left by an earlier scene in the same
  // process would show up here.
  EXPECT_EQ(DestroyingBuilding::counter, 0);
  barrel(1).DestroyBarrels();
  barrel(1).DestroyBarrels();  // a blown barrel takes no more shots
  barrel(2).DestroyBarrels();
  world.frames(5);
  // Three calls were made but only two barrels blew: the repeated shot is not counted.
  EXPECT_EQ(DestroyingBuilding::counter, 2);
  EXPECT_TRUE(shown("Blast1") && shown("Blast2"));
  EXPECT_FALSE(shown("Blast3"));
  EXPECT_FALSE(shown("Arrow1") || shown("Arrow2"));
  EXPECT_TRUE(shown("Arrow3"));
  // A blown barrel changes its tag to "Remove", which the building carries from the start, yet it
  // stays in the scene while the count is below three.
  EXPECT_EQ(world.object("Barrel1")->tag(), "Remove");
  EXPECT_EQ(world.object("Barrel3")->tag(), "Barrel");
  EXPECT_TRUE(there("Barrel1") && there("Barrel2") && there("Building"));
  EXPECT_TRUE(shown("Camera"));
  EXPECT_FALSE(shown("MapArrow"));
  EXPECT_EQ(world.object("DemolitionCamera"), nullptr);
}

TEST_F(BarrelsTest, TheThirdBarrelBringsTheBuildingDownAndEveryBarrelGoes) {
  // The order 2, 3, 1 shows that the number of blown barrels decides, not which one is hit last.
  barrel(2).DestroyBarrels();
  barrel(3).DestroyBarrels();
  // Taken while the building still exists. Both references are used only before the next frame,
  // which removes the building and its components.
  MeshShatter& walls = *world.component<MeshShatter>("Building");
  MeshShatter& roof = *world.component<MeshShatter>("Building/Roof");
  barrel(1).DestroyBarrels();
  EXPECT_EQ(DestroyingBuilding::counter, 3);
  EXPECT_TRUE(walls.exploded() && roof.exploded()) << "the building and all under it shatter";
  // The shattering components go with the building; their pieces are scene roots of their own.
  std::vector<Ref<SceneObject>> pieces;
  // Held as Ref so that a piece which went away would read as null below; a plain pointer could
  // not tell.
  for (SceneObject* piece : walls.livePieces()) pieces.emplace_back(piece);
  ASSERT_FALSE(pieces.empty());
  EXPECT_TRUE(shown("Fire") && shown("FireExplosion"));
  EXPECT_FALSE(shown("Camera"));
  EXPECT_TRUE(shown("MapArrow"));
  // Both HUDs must be invisible and also stop taking input, which alpha alone does not show.
  for (const char* hud : {"Hud", "DrivingHud"}) {
    const CanvasGroup& group = *world.component<CanvasGroup>(hud);
    EXPECT_FLOAT_EQ(group.alpha, 0.0f);
    EXPECT_FALSE(group.interactable || group.blocksRaycasts);
  }
  SceneObject* shot = world.object("DemolitionCamera");
  ASSERT_NE(shot, nullptr);
  // The player stands at (5, 0, 5), so the demolition camera appears 10 units straight above.
  EXPECT_EQ(shot->position(), glm::vec3(5, 10, 5));
  world.frames(1);
  EXPECT_EQ(world.object("Building"), nullptr);
  for (const Ref<SceneObject>& piece : pieces)
    EXPECT_NE(piece.get(), nullptr) << "the pieces outlive the building";
  // The building is gone one frame after the last shot; the barrels are checked after a second
  // one.
  world.frames(1);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(world.object("Barrel" + std::to_string(n)), nullptr) << n;
  EXPECT_EQ(world.log().count("Explode"), 0) << "every shattering part answered";
}

TEST(ClickOrTapToExplodeTest, ABuildingWithoutAShatteringEffectIsNamedAndStillGoes) {
  TestWorld world{{.game = true}};
  world.loadText(R"({"objects": [{"name": "Shed", "components": [{"type": "ClickOrTapToExplode"}]}]})");
  world.frames(1);
  world.component<ClickOrTapToExplode>("Shed")->CallExplosion();
  // The first call leaves the shed in place until the next frame, so a second can still reach it.
  // It must not log the missing effect again.
  world.component<ClickOrTapToExplode>("Shed")->CallExplosion();
  EXPECT_EQ(world.log().count("Explode"), 1);
  world.frames(1);
  EXPECT_EQ(world.object("Shed"), nullptr);
}

TEST(DestroyRagdollsTest, ARagdollLiesFiveGameSeconds) {
  TestWorld world{{.game = true}};
  world.loadText(R"({"objects": [{"name": "Body", "components": [{"type": "DestroyRagdolls"}]}]})");
  // At 60 frames a second the limit falls on frame 300: 299 frames are just under five seconds,
  // and two more pass it.
  world.frames(299);
  EXPECT_NE(world.object("Body"), nullptr);
  world.frames(2);
  EXPECT_EQ(world.object("Body"), nullptr);
}

// A player character standing on a hazard slab, dropped from just above it.
std::string HazardScene(bool ragdoll, const char* tag = "Player") {
  // The slab's top is at 0.5 and the capsule's lower end at the hero's origin, so the hero falls
  // 1.5 units from y = 2. The long getUpDelay keeps a knocked-down hero down until the test looks.
  return std::string(R"({"objects": [
    {"name": "Spikes", "components": [{"type": "BoxCollider", "size": [10, 1, 10]},
      {"type": "ObjectDamage", "damage": 30, "activateRagdoll": )") +
         (ragdoll ? "true" : "false") + R"(}]},
    {"name": "Hero", "tag": ")" +
         tag + R"(", "position": [0, 2, 0], "components": [
      {"type": "Rigidbody", "mass": 80}, {"type": "CapsuleCollider", "center": [0, 0.9, 0], "height": 1.8, "radius": 0.4},
      {"type": "ThirdPersonController", "getUpDelay": 100}]}]})";
}

TEST(ObjectDamageTest, ThePlayerLandingOnAHazardIsHurtOnceAndKnockedDownWhenItSaysSo) {
  struct Case {
    bool ragdoll;
    const char* tag;
    int health;
    bool down;
  };
  // Health starts at 100, so one hit of 30 leaves 70. The untagged hero lands on the same ragdoll
  // hazard and keeps 100.
  for (const Case c : {Case{false, "Player", 70, false}, Case{true, "Player", 70, true},
                       Case{true, "Untagged", 100, false}}) {
    SCOPED_TRACE(std::string(c.tag) + (c.ragdoll ? " ragdoll" : ""));
    TestWorld world{{.game = true}};
    world.loadText(HazardScene(c.ragdoll, c.tag));
    // Two seconds cover the fall and some rest on the slab. Damage repeated during the contact
    // would show as 40 or less.
    world.frames(120);
    const ThirdPersonController& hero = *world.component<ThirdPersonController>("Hero");
    EXPECT_EQ(hero.health(), c.health) << "one contact, one hit";
    EXPECT_EQ(hero.isDown(), c.down);
  }
}

TEST(ObjectDamageTest, AHitOnAPartOfThePlayerReachesTheCharacterAtItsRoot) {
  TestWorld world{{.game = true}};
  world.loadText(R"({"objects": [
    {"name": "Hazard", "components": [{"type": "ObjectDamage", "damage": 25}]},
    {"name": "Hero", "components": [{"type": "Rigidbody"}, {"type": "CapsuleCollider"}, {"type": "ThirdPersonController"}],
     "children": [{"name": "Arm", "tag": "Player"}]},
    {"name": "Crate", "tag": "Player"}]})");
  world.frames(1);
  ObjectDamage& hazard = *world.component<ObjectDamage>("Hazard");
  SceneObject& arm = *world.object("Hero/Arm");
  // Called directly, without a physics contact. The tag is on the arm and the controller on its
  // root, so the damage of 25 has to travel up the hierarchy to leave 75.
  hazard.Touch(arm, arm);
  EXPECT_EQ(world.component<ThirdPersonController>("Hero")->health(), 75);
  // Something tagged "Player" that cannot take damage ignores the hazard.
  hazard.Touch(*world.object("Crate"), *world.object("Crate"));
  // The crate has nothing to take the damage, and that must not be logged as a failed call.
  EXPECT_EQ(world.log().count("TakeDamage"), 0);
}

}  // namespace
}  // namespace cm
