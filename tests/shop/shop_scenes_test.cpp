// The shipped shop: the "WeaponStore" scene, the menu's shop panels and the AK-47 bought from video cash.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "flow/Menu.h"
#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/media/camera.h"
#include "platform/ui/ui.h"
#include "shop/CharacterCreation.h"
#include "shop/DroneSpecs.h"
#include "shop/TouchWeaponStore.h"
#include "support/harness.h"

namespace cm {
namespace {

namespace fs = std::filesystem;

// Indexes into the shipped build list, as startShippedScene takes them. For the missions used
// below the index is also the level number: scene 3 is "Level3".
constexpr int menuScene = 2;
constexpr int storeScene = 16;

// Runs the shipped scenes themselves, not JSON built by the test, so these tests also fail when an
// object is renamed or a reference is lost in the scene data.
struct ShopScenesTest : ::testing::Test {
  bool open(const std::string& panel) { return world.component<Menu>(panel)->isOpen(); }
  // Touches a model the way a player does: its position is projected to the screen through the
  // main camera and a finger goes down there. The model's centre must be in view and not covered
  // by another touchable object.
  void touchModel(const std::string& model) {
    const glm::vec3 at = world.object(model)->position();
    const glm::vec3 screen = Camera::Main(world.engine())->WorldToScreenPoint(at);
    world->input().setTouches({Touch{1, glm::vec2(screen), TouchPhase::Began}});
    world.frames(1);
    // Lifts the finger for one frame, so that the next call begins a new touch and does not
    // continue the old one.
    world->input().setTouches({});
    world.frames(1);
  }

  TestWorld world{{.game = true}};
};

TEST_F(ShopScenesTest, EachStoreModelOffersItsOwnWeaponAndAnOwnedOneIsHighlighted) {
  struct Case {
    const char* model;
    const char* purchase;
    const char* highlight;
    const char* ownedKey;
    // Counts from 0 while the ownership keys count from 1: "Weapon3" goes with a WeaponSelected of
    // 2.
    int number;
  };
  for (const Case c :
       {Case{"Models/PistolModel", "Canvas/PistolPurchase", "Canvas/PistolSelected", "Weapon1", 0},
        Case{"Models/Ak47Model", "Canvas/Ak47Purchase", "Canvas/Ak47Selected", "Weapon2", 1},
        Case{"Models/Mp5Model", "Canvas/Mp5Purchase", "Canvas/Mp5Selected", "Weapon3", 2},
        Case{"Models/RpgModel", "Canvas/RpgPurchase", "Canvas/RpgSelected", "Weapon4", 3}}) {
    SCOPED_TRACE(c.model);
    // Ownership and selection from the case before would otherwise carry over; reloading the scene
    // also brings the panels back to their starting state.
    TestWorld::FreshProfile();
    world.startShippedScene(storeScene);
    world.frames(1);
    touchModel(c.model);
    EXPECT_TRUE(open(c.purchase));
    EXPECT_FALSE(open(c.highlight));
    // Written while the scene is running and without a reload, so the second touch has to read
    // ownership at that moment. The same touch then highlights the weapon and stores its number.
    ProfileStore::WriteInt(c.ownedKey, 1);
    touchModel(c.model);
    EXPECT_TRUE(open(c.highlight));
    EXPECT_EQ(ProfileStore::ReadInt("WeaponSelected"), c.number);
  }
}

TEST_F(ShopScenesTest, EveryStorePanelAndControlIsWired) {
  world.startShippedScene(storeScene);
  world.frames(1);
  TouchWeaponStore& store = *world->findObjectOfType<TouchWeaponStore>();
  // Each reference is resolved from the scene data; one the scene leaves unset or points at a lost
  // object would be null here. The spelling "Weapn" is that of the fields themselves.
  for (const Ref<Menu>* menu :
       {&store.LoadingMenu, &store.StoreMenu, &store.Weapon1Menu, &store.Weapon2Menu, &store.Weapon3Menu,
        &store.Weapon4Menu, &store.Weapon1Selected, &store.Weapon2Selected, &store.Weapon3Selected,
        &store.Weapon4Selected, &store.Weapn1MagazineMenu, &store.Weapn2MagazineMenu,
        &store.Weapn3MagazineMenu, &store.Weapn4MagazineMenu})
    EXPECT_NE(menu->get(), nullptr);
  // Every buy and pack button sells something: with plenty of cash, each click spends some.
  ProfileStore::WriteInt("Cash", 100000);
  // The buttons are clicked directly, without opening their panels first. The weapon comes before
  // its packs, so it is already bought when the packs are tried.
  for (const char* weapon : {"Pistol", "Ak47", "Mp5", "Rpg"}) {
    SCOPED_TRACE(weapon);
    std::vector<std::string> buttons{std::string("Canvas/") + weapon + "Purchase/BuyButton"};
    for (int pack = 0; pack < 4; ++pack)
      buttons.push_back(std::string("Canvas/") + weapon + "Magazines/Pack" + std::to_string(pack));
    for (const std::string& button : buttons) {
      // Read again before each click, so that one button's spending cannot cover for another that
      // does nothing.
      const int before = ProfileStore::ReadInt("Cash");
      world.component<Button>(button)->click();
      EXPECT_LT(ProfileStore::ReadInt("Cash"), before) << button;
    }
  }
  // Each of the four packs was clicked once, giving 30. If two buttons sold the same pack the sum
  // would differ: 3 + 3 + 9 + 12 is only 27.
  EXPECT_EQ(ProfileStore::ReadInt("Mags3"), 3 + 6 + 9 + 12);
}

TEST_F(ShopScenesTest, TheMenusShopPanelsAreWiredToTheirScreens) {
  world.startShippedScene(menuScene);
  world.frames(2);
  CharacterCreation& look = *world->findObjectOfType<CharacterCreation>();
  EXPECT_FALSE(look._Hair.empty());
  EXPECT_FALSE(look._Shirt.empty());
  EXPECT_FALSE(look._Jeans.empty());
  EXPECT_FALSE(look._Shoe.empty());
  // A lock pressed without cash switches to the cash store, whose video button asks the host.
  world.component<Button>("Canvas/CharacterPanel/LockShirt1")->click();
  EXPECT_TRUE(open("Canvas/CashStorePanel"));
  // This top-up adds 500 and the shirt costs 400, so the second press on the same lock succeeds
  // and leaves 100.
  world.component<Button>("Canvas/CashStorePanel/SmallButton")->click();
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 500);
  world.component<Button>("Canvas/CharacterPanel/LockShirt1")->click();
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 100);
  EXPECT_EQ(ProfileStore::ReadInt("Shirt1"), 1);
  // The first drone is owned and sells; the second does not.
  EXPECT_EQ(ProfileStore::ReadInt("DroneOne"), 1);
  EXPECT_EQ(ProfileStore::ReadInt("DroneTwo"), 0);
  // Exactly one upgrade's price. The drone that is not owned is pressed first, while the money is
  // still there, so its refusal cannot be put down to an empty purse.
  ProfileStore::WriteInt("Coins", 100);
  ProfileStore::WriteInt("Money", 50);
  world.component<Button>("Canvas/DronePanel/DroneTwo/Spec1Button")->click();
  EXPECT_EQ(ProfileStore::ReadInt("Coins"), 100);
  world.component<Button>("Canvas/DronePanel/DroneOne/Spec1Button")->click();
  EXPECT_EQ(ProfileStore::ReadInt("Coins"), 0);
  EXPECT_FLOAT_EQ(ProfileStore::ReadFloat("DroneOneFillAmount1"), 1.0f);
}

// Entering the shop also records progress: "LevelsCleared" is 2 afterwards from either mission,
// starting from a fresh profile.
TEST_F(ShopScenesTest, ThePlayerWalkingIntoTheShopOfAnEarlyMissionIsTakenToTheStore) {
  for (const int mission : {3, 4}) {
    SCOPED_TRACE(mission);
    TestWorld::FreshProfile();
    world.startShippedScene(mission);
    world.frames(2);
    SceneObject* shop = world.object("WeaponShop");
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(world.activeSceneName(), "Level" + std::to_string(mission));
    // The player is placed at the shop instead of being steered there, so this checks the shop's
    // reaction and not the walk; the scenario test below covers walking.
    world.object("Player")->setPosition(shop->position());
    // The change may take a few frames. The loop stops as soon as the store is active and gives up
    // after ten, leaving the check below to report it.
    for (int i = 0; i < 10 && world.activeSceneName() != "WeaponStore"; ++i) world.frames(1);
    EXPECT_EQ(world.activeSceneName(), "WeaponStore");
    EXPECT_EQ(ProfileStore::ReadInt("LevelsCleared"), 2);
  }
}

// With real input: cash from a rewarded video answered by the stand-in host, the AK-47 and a 12-magazine
// pack bought in the store and the weapon loaded from them in a mission; and the walk into Level3's shop.
TEST(ShopScenarioTest, BundledShopScenariosPlayThrough) {
  // The process id keeps test runs at the same time from sharing a profile or an output file.
  const fs::path dir = fs::temp_directory_path() / ("cm_shop_" + std::to_string(::getpid()));
  const fs::path scenarios = fs::path(CM_SOURCE_DIR) / "scenarios";
  struct Case {
    const char* scenario;
    const char* hostConfig;  // empty: the host answers nothing
  };
  for (const Case c : {Case{"shop_ak47.jsonl", "shop_host.json"}, Case{"shop_walk_in.jsonl", ""}}) {
    SCOPED_TRACE(c.scenario);
    // Each scenario starts without a profile, so cash and weapons from the first do not reach the
    // second.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string command = std::string(CM_CITYMISSIONS_EXE) + " --headless --quiet --profile " +
                          (dir / "profile.db").string() + " --scenario " + (scenarios / c.scenario).string();
    if (*c.hostConfig) command += " --host-config " + (scenarios / c.hostConfig).string();
    // Both output streams go to a file, so that a failing scenario can print what the program
    // said.
    command += " > " + (dir / "out.txt").string() + " 2>&1";
    const int raw = std::system(command.c_str());
    std::stringstream output;
    output << std::ifstream(dir / "out.txt").rdbuf();
    // std::system returns a wait status, not an exit code. WIFEXITED has to hold before
    // WEXITSTATUS means anything, so a program ended by a signal fails here as well.
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << output.str();
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace cm
