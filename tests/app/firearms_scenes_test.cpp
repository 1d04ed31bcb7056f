// The player's weapons as the shipped mission scenes wire them: the HUD's aim, fire and weapon controls
// under real touches, and Level4's pistol pick-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "combat/GunFire.h"
#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/kits/character/third_person_controller.h"
#include "platform/media/animator.h"
#include "platform/physics/collider.h"
#include "platform/ui/ui.h"
#include "presentation/TPCamera.h"
#include "support/harness.h"

namespace cm {
namespace {

constexpr const char* weaponsHud = "Canvas/HUD/Weapons/";

class FirearmScenesTest : public ::testing::Test {
 protected:
  void boot(const std::string& scene) {
    world.restart();
    world.startShippedScene(std::stoi(scene.substr(5)));
    ASSERT_EQ(world.activeSceneName(), scene);
    world.frames(30);
  }
  glm::vec2 at(const std::string& control) {
    auto* rect = world.component<RectTransform>(weaponsHud + control);
    EXPECT_NE(rect, nullptr) << control;
    return rect ? rect->screenPoint() : glm::vec2(-1);
  }
  // Fingers for one frame: each control's finger goes down on the first frame it is listed and lifts
  // on the first frame it is not.
  void fingers(const std::vector<std::string>& held) {
    std::vector<Touch> touches;
    for (const std::string& control : held) {
      const bool wasDown = std::find(down_.begin(), down_.end(), control) != down_.end();
      touches.push_back({finger(control), at(control), wasDown ? TouchPhase::Stationary : TouchPhase::Began});
    }
    for (const std::string& control : down_)
      if (std::find(held.begin(), held.end(), control) == held.end())
        touches.push_back({finger(control), at(control), TouchPhase::Ended});
    down_ = held;
    world->input().setTouches(touches);
    world.frames(1);
    world->input().setTouches({});
  }
  // One finger per control, the same for as long as it is down.
  int finger(const std::string& control) {
    auto it = std::find(names_.begin(), names_.end(), control);
    if (it == names_.end()) it = names_.insert(names_.end(), control);
    return static_cast<int>(it - names_.begin()) + 1;
  }
  std::string text(const char* label) { return world.component<Text>(std::string(weaponsHud) + label)->text; }
  bool shown(const std::string& path) {
    return world.object(path) && world.object(path)->activeInHierarchy();
  }

  TestWorld world{{.game = true}};
  std::vector<std::string> down_;
  std::vector<std::string> names_;
};

TEST_F(FirearmScenesTest, AimFireAndSwitchWeaponsFromTheHud) {
  TestWorld::FreshProfile();
  for (auto [key, value] : {std::pair{"Weapon1", 1}, {"Mags0", 2}, {"Weapon2", 1}, {"Mags1", 1}})
    ProfileStore::WriteInt(key, value);
  boot("Level4");
  EXPECT_EQ(text("Rounds"), "6");
  EXPECT_EQ(text("Magazines"), "1");
  EXPECT_TRUE(shown("Player/Pistol"));
  EXPECT_FALSE(shown("Player/Ak47"));
  EXPECT_TRUE(shown(std::string(weaponsHud) + "WeaponPanel/Ak47Slot/Owned"));
  EXPECT_FALSE(shown(std::string(weaponsHud) + "WeaponPanel/Mp5Slot/Owned"));

  // A barrel straight ahead of the camera, beyond the player it looks past.
  SceneObject& cam = *world->findWithTag("MainCamera");
  SceneObject& barrel = world->createObject("TestBarrel");
  barrel.setTag("Barrel");
  barrel.setPosition(cam.position() + cam.forward() * 12.0f);
  barrel.addComponent<BoxCollider>().size = {3, 3, 3};

  fingers({"AimPistol"});
  fingers({"AimPistol"});
  EXPECT_TRUE(GunFire::aiming);
  EXPECT_FLOAT_EQ(world.component<TPCamera>("MainCamera")->xMouseSensitivity, 1.3f);
  EXPECT_TRUE(world.component<ThirdPersonController>("Player")->aiming());
  EXPECT_FLOAT_EQ(world.component<Animator>("Player")->layerWeight(3), 1.0f);
  // Re-aim at the barrel: the player turned toward the view, and the camera with it.
  barrel.setPosition(cam.position() + cam.forward() * 12.0f);
  fingers({"AimPistol"});
  fingers({"AimPistol", "FirePistol"});
  fingers({"AimPistol"});
  EXPECT_EQ(text("Rounds"), "5");
  EXPECT_TRUE(world.log().contains("GunFire: no DestroyingBuilding on TestBarrel"));
  EXPECT_NE(world->find("Bullet"), nullptr);

  // Still aiming, the weapon panel takes touches once open; a slot selects, closes it and moves the aim
  // to the long gun's layer at once. The new weapon starts un-aimed, as every weapon does.
  fingers({"AimPistol", "WeaponsButton"});
  for (int i = 0; i < 30; ++i) fingers({"AimPistol"});
  fingers({"AimPistol", "WeaponPanel/Ak47Slot"});
  fingers({"AimPistol"});
  EXPECT_FLOAT_EQ(world.component<Animator>("Player")->layerWeight(3), 0.0f);
  EXPECT_FLOAT_EQ(world.component<Animator>("Player")->layerWeight(4), 1.0f);
  EXPECT_FALSE(GunFire::aiming);
  EXPECT_TRUE(world.component<ThirdPersonController>("Player")->aiming()) << "until the finger lifts";
  // Lifting the finger from the control that went away ends the aim.
  fingers({});
  EXPECT_FALSE(GunFire::aiming);
  EXPECT_FALSE(world.component<ThirdPersonController>("Player")->aiming());
  EXPECT_FLOAT_EQ(world.component<Animator>("Player")->layerWeight(4), 0.0f);
  EXPECT_EQ(ProfileStore::ReadInt("GunSelect"), 1);
  EXPECT_FALSE(world.component<Animator>(std::string(weaponsHud) + "WeaponPanel")->getBool("Open"));
  EXPECT_TRUE(shown("Player/Ak47"));
  EXPECT_FALSE(shown("Player/Pistol"));
  EXPECT_TRUE(shown(std::string(weaponsHud) + "AimAk47"));
  EXPECT_FALSE(shown(std::string(weaponsHud) + "FirePistol"));
  EXPECT_EQ(text("Rounds"), "30");
  EXPECT_EQ(text("Magazines"), "0");

  // Held fire on the long gun: 0.2 s a shot, stopped when the finger lifts.
  for (int i = 0; i < 2; ++i) fingers({"AimAk47"});
  for (int i = 0; i < 60; ++i) fingers({"AimAk47", "FireAk47"});
  const int rounds = world.component<GunFire>("Player/Ak47")->relaodNumber;
  EXPECT_LE(rounds, 26);
  EXPECT_GE(rounds, 24);
  fingers({"AimAk47"});
  for (int i = 0; i < 30; ++i) fingers({"AimAk47"});
  EXPECT_EQ(world.component<GunFire>("Player/Ak47")->relaodNumber, rounds);
  fingers({});
}

TEST_F(FirearmScenesTest, Level4PistolPickUpOnTheWayGivesThePistolAndMovesTheRouteOn) {
  TestWorld::FreshProfile();
  boot("Level4");
  ASSERT_TRUE(shown("PistolPickUp"));
  EXPECT_TRUE(shown("PistolMarker"));
  SceneObject& player = *world->findWithTag("Player");
  player.setPosition({4, 0, -44});
  world->input().setAxis("Vertical", 1.0f);
  for (int i = 0; i < 180 && world.object("PistolPickUp"); ++i) world.frames(1);
  world->input().setAxis("Vertical", 0.0f);
  EXPECT_EQ(world.object("PistolPickUp"), nullptr);
  EXPECT_EQ(ProfileStore::ReadInt("Weapon1"), 1);
  EXPECT_EQ(ProfileStore::ReadInt("Mags0"), 2);
  EXPECT_FALSE(shown("PistolMarker"));
  EXPECT_TRUE(world.component<Animator>("PickUpCanvas/PickUpNotice")->getBool("DisplayText"));
}

}  // namespace
}  // namespace cm
