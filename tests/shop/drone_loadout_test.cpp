// The drone screen: ownership, upgrades paid in both currencies, the stored fills and the loadout.
#include <gtest/gtest.h>

#include <string>

#include "flow/Menu.h"
#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "shop/DroneSpecs.h"
#include "support/harness.h"

namespace cm {
namespace {

// The panel's field names of upgrades 1 to 4.
struct UpgradeFields {
  const char* button;
  const char* maxed;
  const char* price;
  const char* bar;
};
constexpr UpgradeFields upgradeFields[] = {{"Spec1Btn", "Sp1TxtMaxed", "CoinsMoney1", "Spec1Bar"},
                                           {"Spec2Btn", "Sp2TxtMaxed", "CoinsMoney2", "Spec2Bar"},
                                           {"Spec3Btn", "Sp3TxtMaxed", "CoinsMoney3", "Spec3Bar"},
                                           {"Spec4Btn", "Sp4TxtMaxed", "CoinsMoney4", "Spec4Bar"}};

// Two drones: "Scout" owned from the start, "Heavy" not. Upgrade k costs [100 k, 50 k].
std::string DronePanel(const std::string& name, bool first) {
  // Fields belong inside the DroneSpecs component; objects are its buttons, labels and bars, which
  // follow the drone in the scene's list. The component points at them by id.
  std::string fields, objects;
  for (int k = 1; k <= 4; ++k) {
    const std::string n = std::to_string(k);
    // Prefix of every part of this upgrade, such as "Scout1" in "Scout1btn"; it keeps the two
    // drones' parts apart within one scene.
    const std::string p = name + n;
    const UpgradeFields& f = upgradeFields[static_cast<std::size_t>(k - 1)];
    // For Scout and k = 1 this adds "Spec1Btn": "Scout1btn", "Sp1TxtMaxed": "Scout1maxed",
    // "CoinsMoney1": "Scout1price", "Spec1Bar": "Scout1bar", "Worth1": [100, 50], "Coins1":
    // "Scout1coins" and "Money1": "Scout1money".
    fields += R"(, ")" + std::string(f.button) + R"(": ")" + p + R"(btn", ")" + f.maxed + R"(": ")" + p +
              R"(maxed", ")" + f.price + R"(": ")" + p + R"(price", ")" + f.bar + R"(": ")" + p +
              R"(bar", "Worth)" + n + R"(": [)" + std::to_string(100 * k) + ", " + std::to_string(50 * k) +
              R"(], "Coins)" + n + R"(": ")" + p + R"(coins", "Money)" + n + R"(": ")" + p + R"(money")";
    // The parts start in the opposite of the for-sale state: mark shown, button and prices hidden.
    // A panel that sets nothing can therefore not pass forSale().
    for (const char* part : {"btn", "maxed", "price"}) {
      objects += R"(, {"id": ")" + p + part + R"(", "name": ")" + p + part + R"(", "active": )" +
                 (std::string(part) == "maxed" ? "true" : "false") +
                 (std::string(part) == "btn" ? R"(, "components": [{"type": "Button"}]})" : "}");
    }
    // A fill of 0.3 is neither empty nor full, and the labels below start as "?", so a part the
    // panel left alone can be recognised.
    objects += R"(, {"id": ")" + p + R"(bar", "name": ")" + p +
               R"(bar", "components": [{"type": "Image", "fillAmount": 0.3}]})";
    objects += R"(, {"id": ")" + p + R"(coins", "name": ")" + p +
               R"(coins", "components": [{"type": "Text", "text": "?"}]})";
    objects += R"(, {"id": ")" + p + R"(money", "name": ")" + p +
               R"(money", "components": [{"type": "Text", "text": "?"}]})";
  }
  // The result is a fragment, the drone followed by its parts with commas between them, and must
  // be placed inside an "objects" array. Only the first drone has FirstObject set; the loadout
  // numbers are 1 and 2.
  return R"({"name": ")" + name +
         R"(", "components": [{"type": "DroneSpecs", "StoreMenu": "store", "LoadOut": )" +
         (first ? "1" : "2") + R"(, "FirstObject": )" + (first ? "true" : "false") + fields + "}]}" + objects;
}

// The scene is registered here but not opened: tests fill the profile first, since the panels read
// ownership and stored fills when they start.
class DroneLoadoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = world.writeFile(
        "drones.json",
        std::string(
            R"({"defines": {"panel": {"parameters": [{"name": "isOpen", "type": "bool"}], "layers": [{"states": [{"name": "Closed"}]}]}},
      "objects": [{"id": "store", "name": "StorePanel", "components": [{"type": "Animator", "controller": {"$use": "panel"}}, {"type": "Menu"}]}, )") +
            DronePanel("Scout", true) + ", " + DronePanel("Heavy", false) + "]}");
    world.setBuildList({{"Menu", file_}});
  }
  void openScreen() {
    world.switchScene(0);
    world.frames(1);
  }
  DroneSpecs& drone(const char* name) { return *world.component<DroneSpecs>(name); }
  bool active(const std::string& name) { return world.object(name)->activeSelf(); }
  std::string text(const std::string& name) { return world.component<Text>(name)->text; }
  float bar(const std::string& name) { return world.component<Image>(name)->fillAmount; }
  bool storeOpen() { return world.component<Menu>("StorePanel")->isOpen(); }
  // Shows its prices and its button: the upgrade is for sale.
  bool forSale(const std::string& p) {
    // All three must agree. In the designed state none of the three conditions holds, so a true
    // result means the panel switched each part itself.
    return active(p + "btn") && active(p + "price") && !active(p + "maxed");
  }

  TestWorld world{{.game = true}};

 private:
  std::string file_;
};

// A drone that is not owned still shows its upgrades as for sale; ownership decides only what a
// press does. Both panels log "Start" once, hence the count of 2.
TEST_F(DroneLoadoutTest, OnAnEmptyProfileTheFirstDroneIsOwnedAndEveryUpgradeIsForSale) {
  openScreen();
  EXPECT_EQ(ProfileStore::ReadInt("Scout"), 1);
  EXPECT_EQ(ProfileStore::ReadInt("Heavy"), 0);
  for (const char* name : {"Scout", "Heavy"})
    for (int k = 1; k <= 4; ++k) {
      const std::string p = name + std::to_string(k);
      SCOPED_TRACE(p);
      EXPECT_TRUE(forSale(p));
      EXPECT_EQ(text(p + "coins"), std::to_string(100 * k));
      EXPECT_EQ(text(p + "money"), std::to_string(50 * k));
    }
  EXPECT_EQ(world.log().count("Start"), 2);
}

TEST_F(DroneLoadoutTest, AnUpgradeIsBoughtOnlyWhenBothCurrenciesCoverItsPrices) {
  struct Case {
    int coins, money;
    bool bought;
  };
  // Upgrade 1 costs 100 "Coins" and 50 "Money".
  for (const Case c : {Case{100, 50, true}, Case{100, 49, false}, Case{99, 50, false}, Case{150, 80, true},
                       Case{0, 0, false}}) {
    SCOPED_TRACE(std::to_string(c.coins) + "/" + std::to_string(c.money));
    // A purchase stores a fill of 1, which would show the upgrade as already bought in the
    // following cases.
    TestWorld::FreshProfile();
    ProfileStore::WriteInt("Coins", c.coins);
    ProfileStore::WriteInt("Money", c.money);
    openScreen();
    // Compared as a difference, because only the profile is reset between cases and the log may
    // hold lines from earlier ones. A press on an owned drone logs once whether or not it buys.
    const int logged = world.log().count("Spec1");
    world.component<Button>("Scout1btn")->click();
    EXPECT_EQ(ProfileStore::ReadInt("Coins"), c.bought ? c.coins - 100 : c.coins);
    EXPECT_EQ(ProfileStore::ReadInt("Money"), c.bought ? c.money - 50 : c.money);
    EXPECT_FLOAT_EQ(ProfileStore::ReadFloat("ScoutFillAmount1"), c.bought ? 1.0f : 0.0f);
    EXPECT_EQ(storeOpen(), !c.bought);
    EXPECT_EQ(forSale("Scout1"), !c.bought);
    // After a refusal the bar keeps its designed 0.3 although the stored fill reads 0: a zero fill
    // is not copied to the bar.
    EXPECT_FLOAT_EQ(bar("Scout1bar"), c.bought ? 1.0f : 0.3f);
    EXPECT_EQ(world.log().count("Spec1"), logged + 1);
  }
}

// 1000 of each currency covers both upgrades tried, so ownership is the only thing that can stop
// them. The missing "Spec3" line shows that the press ends before the point where an owned drone
// logs.
TEST_F(DroneLoadoutTest, ADroneNotOwnedSellsNothingAndOpensNoStore) {
  ProfileStore::WriteInt("Coins", 1000);
  ProfileStore::WriteInt("Money", 1000);
  openScreen();
  drone("Heavy").Spec3Function();
  world.component<Button>("Heavy2btn")->click();
  EXPECT_EQ(ProfileStore::ReadInt("Coins"), 1000);
  EXPECT_FLOAT_EQ(ProfileStore::ReadFloat("HeavyFillAmount3"), 0.0f);
  EXPECT_FALSE(storeOpen());
  EXPECT_EQ(world.log().count("Spec3"), 0);
}

TEST_F(DroneLoadoutTest, StoredFillsShowBoughtUpgradesAndLeaveOtherValuesAsDesigned) {
  // Three kinds of stored fill are compared: 1 means bought, a missing value reads as 0 and means
  // for sale, and 0.5 matches neither, so that upgrade's parts are left untouched.
  ProfileStore::WriteFloat("ScoutFillAmount2", 1.0f);
  ProfileStore::WriteFloat("ScoutFillAmount3", 0.5f);
  openScreen();
  EXPECT_TRUE(active("Scout2maxed"));
  EXPECT_FALSE(active("Scout2btn"));
  EXPECT_FALSE(active("Scout2price"));
  EXPECT_FLOAT_EQ(bar("Scout2bar"), 1.0f);
  // 0.5: the designed state (button and price hidden, mark shown, "?" labels) stays.
  EXPECT_FALSE(active("Scout3btn"));
  EXPECT_TRUE(active("Scout3maxed"));
  EXPECT_EQ(text("Scout3coins"), "?");
  EXPECT_FLOAT_EQ(bar("Scout3bar"), 0.3f);
  EXPECT_TRUE(forSale("Scout4"));
}

// Storing a loadout does not depend on ownership: Heavy is not owned here and still writes 2.
// Scout's press then replaces it, so the last panel confirmed wins.
TEST_F(DroneLoadoutTest, TheDoneButtonStoresThePanelsLoadout) {
  openScreen();
  drone("Heavy").DoneLoadOut();
  EXPECT_EQ(ProfileStore::ReadInt("LoadOut"), 2);
  drone("Scout").DoneLoadOut();
  EXPECT_EQ(ProfileStore::ReadInt("LoadOut"), 1);
}

}  // namespace
}  // namespace cm
