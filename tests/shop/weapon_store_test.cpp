// The weapon store: guarded purchases, magazine packs, tap selection by tag, the way out and the walk-in
// zone.
#include <gtest/gtest.h>

#include <string>

#include "flow/Menu.h"
#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/media/camera.h"
#include "platform/scene/scene_system.h"
#include "platform/ui/ui.h"
#include "shop/LoadingPercentage3.h"
#include "shop/TouchWeaponStore.h"
#include "shop/WeaponShop.h"
#include "support/harness.h"

namespace cm {
namespace {

// Builds a small store scene as JSON text, loads it in a TestWorld and checks what buying, tapping
// and leaving do to the profile, the panels and the labels. The helper functions give each object
// one string as both id and name: the component fields refer to the id, and the tests look the
// object up by the name. The fixture writes three scenes to files, and openStore() has to switch
// to the store before a test can look up its panels or buttons. ProfileStore is the state shared
// between test and store: tests put cash and ownership there beforehand and read the outcome back
// from it.
std::string Panel(const std::string& id) {
  return R"({"id": ")" + id + R"(", "name": ")" + id +
         R"(", "components": [{"type": "Animator", "controller": {"$use": "panel"}}, {"type": "Menu"}]})";
}

std::string Button(const std::string& id) {
  return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "components": [{"type": "Button"}]})";
}

// The label starts as "?", so a price the store failed to write can't pass for a correct one.
std::string Label(const std::string& id) {
  return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "components": [{"type": "Text", "text": "?"}]})";
}

// Builds the value of one weapon's field: its five prices plus the ids of the labels and buttons
// that go with them. For w = 2 the ids are buy2, price2, m2p0 to m2p3 and b2p0 to b2p3, and
// StoreScene has to add objects under exactly these ids.
std::string WeaponPrices(int w, int worth, int mag0, int mag1, int mag2, int mag3) {
  const std::string n = std::to_string(w);
  return R"({"BuyWeaponBtn": "buy)" + n + R"(", "WeaponWorth": )" + std::to_string(worth) +
         R"(, "Weapon_WorthText": "price)" + n + R"(", "Mag0_Worth": )" + std::to_string(mag0) +
         R"(, "Mag1_Worth": )" + std::to_string(mag1) + R"(, "Mag2_Worth": )" + std::to_string(mag2) +
         R"(, "Mag3_Worth": )" + std::to_string(mag3) + R"(, "Mag0_text": "m)" + n +
         R"(p0", "Mag1_Text": "m)" + n + R"(p1", "Mag2_Text": "m)" + n + R"(p2", "Mag3_Text": "m)" + n +
         R"(p3", "Mag0Btn": "b)" + n + R"(p0", "Mag1Btn": "b)" + n + R"(p1", "Mag2Btn": "b)" + n +
         R"(p2", "Mag3Btn": "b)" + n + R"(p3"})";
}

// The store in miniature: four models ahead of the camera, one far beyond the reach, one of no weapon,
// and a UI button over the right of the screen, where the "Rpg" model is.
std::string StoreScene() {
  std::string objects;
  // The comma goes in front of each object but the first, so the list never ends in a trailing
  // comma, which JSON doesn't allow.
  auto add = [&](const std::string& o) { objects += (objects.empty() ? "" : ",\n") + o; };
  add(R"({"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera"}]})");
  add(R"({"name": "PistolModel", "tag": "Pistol", "position": [-3, 0, 10], "components": [{"type": "BoxCollider"}]})");
  add(R"({"name": "Ak47Model", "tag": "Ak47", "position": [-1, 0, 10], "components": [{"type": "BoxCollider"}]})");
  add(R"({"name": "Mp5Model", "tag": "Mp5", "position": [1, 0, 10], "components": [{"type": "BoxCollider"}]})");
  add(R"({"name": "RpgModel", "tag": "Rpg", "position": [3, 0, 10], "components": [{"type": "BoxCollider"}]})");
  add(R"({"name": "Crate", "position": [0, 3, 10], "components": [{"type": "BoxCollider"}]})");
  // Seen from the origin, the line to this model passes x = 0, y = -1.2 at depth 10, between and
  // below the near models, so none of them takes the tap in its place. The large scale leaves the
  // distance as the reason for a miss.
  add(R"({"name": "FarPistol", "tag": "Pistol", "position": [0, -30, 250], "scale": [20, 20, 1], "components": [{"type": "BoxCollider"}]})");
  // With a zero sizeDelta the rectangles equal their anchors, so Cover fills the right 40 percent
  // of the canvas width at full height.
  add(R"({"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
    "children": [{"name": "Cover", "components": [{"type": "RectTransform", "anchorMin": [0.6, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"type": "Image"}, {"type": "Button"}]}]})");
  // The text stays open here: the loop appends the fields of each weapon, and the closing brackets
  // come after it.
  std::string store =
      R"({"name": "Store", "components": [{"type": "TouchWeaponStore", "LoadingMenu": "loading", "StoreMenu": "store")";
  for (int w = 1; w <= 4; ++w) {
    const std::string n = std::to_string(w);
    // Prices follow from the weapon number, so tests can compute them: weapon w costs 100 * w and
    // pack p costs 10 * w * (p + 1). Pack 2 of weapon 3 is 90.
    store += R"(, "Weapon)" + n + R"(": )" + WeaponPrices(w, 100 * w, 10 * w, 20 * w, 30 * w, 40 * w);
    store += R"(, "Weapon)" + n + R"(Menu": "buyPanel)" + n + R"(", "Weapon)" + n +
             R"(Selected": "selected)" + n + R"(", "Weapn)" + n + R"(MagazineMenu": "magPanel)" + n + R"(")";
    add(Panel("buyPanel" + n));
    add(Panel("selected" + n));
    add(Panel("magPanel" + n));
    add(Button("buy" + n));
    add(Label("price" + n));
    for (int p = 0; p < 4; ++p) {
      add(Button("b" + n + "p" + std::to_string(p)));
      add(Label("m" + n + "p" + std::to_string(p)));
    }
  }
  add(store + "}]}");
  add(Panel("loading"));
  add(Panel("store"));
  // The bar starts empty, so a fill above zero later on must come from the loading progress.
  add(R"({"name": "Bar", "components": [{"type": "Image", "fillAmount": 0}, {"type": "LoadingPercentage3", "_MyText": "percent", "Wstore": "Store"}]})");
  add(Label("percent"));
  // One bool parameter and a single state are enough for the panels, since the tests look at the
  // open flag and not at an animation.
  return R"({"defines": {"panel": {"parameters": [{"name": "isOpen", "type": "bool"}], "layers": [{"states": [{"name": "Closed"}]}]}},
    "objects": [)" +
         objects + "]}";
}

// GoogleTest makes a new fixture for each test, and the world's game option starts it on an empty
// in-memory profile, so no cash or ownership carries over between tests. Tests that loop over
// cases have to reset the profile themselves where it matters.
class WeaponStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order sets the build indices: 0 is the menu, 1 the level with the walk-in shop, 2 the
    // store. openStore() and the walk-in test use these numbers directly.
    world.setBuildList({{"Menu", world.writeFile("menu.json", R"({"objects": []})")},
                        {"Level3", world.writeFile("level.json", R"({"objects": [
                           {"name": "Shop", "components": [{"type": "WeaponShop"}]},
                           {"name": "Player", "tag": "Player"}, {"name": "Walker", "tag": "Human"}]})")},
                        {"WeaponStore", world.writeFile("store.json", StoreScene())}});
  }
  // Loads the store afresh, so panels opened by an earlier case are gone. The frame lets the new
  // components start before the test uses them. A reference from a previous call is no longer
  // valid after the switch.
  TouchWeaponStore& openStore() {
    world.switchScene(2);
    world.frames(1);
    return *world->findObjectOfType<TouchWeaponStore>();
  }
  bool open(const std::string& panel) { return world.component<Menu>(panel)->isOpen(); }
  std::string text(const std::string& label) { return world.component<Text>(label)->text; }
  // Calls the button directly, without pointer or hit test, so it works whatever lies over the
  // button. The type needs its cm:: prefix because the helper function Button above hides the
  // component's name.
  void click(const std::string& button) { world.component<cm::Button>(button)->click(); }
  // A finger on the model for `frames` frames, then lifted.
  void touch(const std::string& model, int frames = 1) {
    // The point is projected through the main camera, so the finger lands where the model is seen,
    // and the depth is dropped for the touch.
    const glm::vec3 at = world.object(model)->position();
    const glm::vec3 screen = Camera::Main(world.engine())->WorldToScreenPoint(at);
    world->input().setTouches({Touch{1, glm::vec2(screen), TouchPhase::Began}});
    world.frames(frames);
    // The extra frame lets the store see the empty touch list before the next touch begins.
    world->input().setTouches({});
    world.frames(1);
  }

  TestWorld world{{.game = true}};
};

// With the prices of StoreScene, weapon 2 costs 200 and its packs 20, 40, 60 and 80, while pack 2
// of weapon 4 costs 30 * 4 = 120.
TEST_F(WeaponStoreTest, PricesAreShownWithTheirCashSuffixes) {
  openStore();
  EXPECT_EQ(text("price2"), "200 CASH");
  EXPECT_EQ(text("m2p0"), "20 CASH");  // the first pack keeps the space, the others have none
  EXPECT_EQ(text("m2p1"), "40CASH");
  EXPECT_EQ(text("m2p3"), "80CASH");
  EXPECT_EQ(text("m4p2"), "120CASH");
}

// The cases sit on both sides of the limit: 199 is refused and stays 199, while exactly 200 is
// enough and leaves 0.
TEST_F(WeaponStoreTest, AWeaponIsBoughtOnlyWhenTheCashCoversItsPrice) {
  struct Case {
    int cash;
    bool bought;
    int cashAfter;
  };
  // Weapon 2 (the AK-47) costs 200 here.
  for (const Case c : {Case{199, false, 199}, Case{200, true, 0}, Case{201, true, 1}, Case{0, false, 0}}) {
    SCOPED_TRACE(c.cash);
    // Without a fresh profile the weapon bought in the 200 case would still be owned in the case
    // with no cash, which expects 0.
    TestWorld::FreshProfile();
    ProfileStore::WriteInt("Cash", c.cash);
    openStore();
    // The buy panel is opened first, so that a refusal can be seen leaving it open and a purchase
    // closing it in favour of the magazine panel.
    world.component<TouchWeaponStore>("Store")->OpenMenu(world.component<Menu>("buyPanel2"));
    click("buy2");
    EXPECT_EQ(ProfileStore::ReadInt("Cash"), c.cashAfter);
    EXPECT_EQ(ProfileStore::ReadInt("Weapon2"), c.bought ? 1 : 0);
    EXPECT_EQ(open("buyPanel2"), !c.bought);
    EXPECT_EQ(open("magPanel2"), c.bought);
    EXPECT_FALSE(open("magPanel1"));
  }
}

// Ownership neither blocks the purchase nor makes it free: 1000 - 400 - 400 leaves 200. The
// weapon's entry is a flag and not a count, so it stays at 1.
TEST_F(WeaponStoreTest, BuyingAnOwnedWeaponAgainTakesThePriceAgain) {
  ProfileStore::WriteInt("Cash", 1000);
  ProfileStore::WriteInt("Weapon4", 1);
  openStore();
  click("buy4");
  click("buy4");
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 200);
  EXPECT_EQ(ProfileStore::ReadInt("Weapon4"), 1);
}

// Pack p adds 3 * (p + 1) magazines, and weapon w keeps them under the key numbered w - 1: pack 3
// of weapon 2 adds 12 to Mags1.
TEST_F(WeaponStoreTest, EachPackAddsItsMagazinesToItsWeaponAtItsPrice) {
  struct Case {
    int weapon, pack;
    const char* magsKey;
    int added;
  };
  for (const Case c : {Case{1, 0, "Mags0", 3}, Case{2, 3, "Mags1", 12}, Case{3, 3, "Mags2", 12},
                       Case{3, 1, "Mags2", 6}, Case{4, 2, "Mags3", 9}}) {
    const std::string n = std::to_string(c.weapon);
    SCOPED_TRACE(n + "/" + std::to_string(c.pack));
    TestWorld::FreshProfile();
    // Has to match the formula in StoreScene: pack 1 of weapon 3 costs 10 * 3 * 2 = 60, which is
    // its Mag1_Worth.
    const int price = 10 * c.weapon * (c.pack + 1);
    ProfileStore::WriteInt("Cash", price);
    // Starting from 5 tells adding from overwriting: 12 more must give 17, not 12.
    ProfileStore::WriteInt(c.magsKey, 5);
    openStore();
    world.component<Menu>("magPanel" + n)->setIsOpen(true);
    // The first purchase goes through the operation's name, such as Wp2Mg3Btn, and the refused one
    // below through the button, so both ways in are covered.
    world.component<TouchWeaponStore>("Store")->callOperation("Wp" + n + "Mg" + std::to_string(c.pack) +
                                                              "Btn");
    EXPECT_EQ(ProfileStore::ReadInt("Cash"), 0);
    EXPECT_EQ(ProfileStore::ReadInt(c.magsKey), 5 + c.added);
    EXPECT_FALSE(open("magPanel" + n));
    EXPECT_EQ(ProfileStore::ReadInt("Weapon" + n), 0);  // magazines sell without the weapon
    // One short of the next pack: nothing changes and the panel stays open.
    world.component<Menu>("magPanel" + n)->setIsOpen(true);
    ProfileStore::WriteInt("Cash", price - 1);
    click("b" + n + "p" + std::to_string(c.pack));
    EXPECT_EQ(ProfileStore::ReadInt("Cash"), price - 1);
    EXPECT_EQ(ProfileStore::ReadInt(c.magsKey), 5 + c.added);
    EXPECT_TRUE(open("magPanel" + n));
  }
}

// WeaponSelected counts from 0, so the starting value 1 means weapon 2, and tapping the owned
// weapon 3 stores 2.
TEST_F(WeaponStoreTest, TappingAModelSelectsItWhenOwnedAndOffersItOtherwise) {
  ProfileStore::WriteInt("Weapon3", 1);
  ProfileStore::WriteInt("WeaponSelected", 1);
  openStore();
  // Two panels that don't match the stored selection are opened on purpose, to show that a later
  // selection closes them and not just the previous weapon's panel.
  world.component<Menu>("selected1")->setIsOpen(true);
  world.component<Menu>("selected4")->setIsOpen(true);

  touch("RpgModel");  // under the UI button: the tap stays on the panel
  EXPECT_FALSE(open("buyPanel4"));
  // With the canvas off, the same tap reaches the model. Weapon 4 isn't owned, so it is offered
  // for sale and the selection and its panels stay as they were.
  world.object("Canvas")->setActive(false);
  touch("RpgModel");
  EXPECT_TRUE(open("buyPanel4"));
  EXPECT_EQ(ProfileStore::ReadInt("WeaponSelected"), 1);
  EXPECT_TRUE(open("selected4"));

  touch("Mp5Model");
  EXPECT_EQ(ProfileStore::ReadInt("WeaponSelected"), 2);
  for (const char* panel : {"selected1", "selected2", "selected4"}) EXPECT_FALSE(open(panel)) << panel;
  EXPECT_TRUE(open("selected3"));
  EXPECT_FALSE(open("buyPanel3"));
  // One line for one tap: the frame in which the finger is lifted logs nothing.
  EXPECT_EQ(world.log().count("Mp5Model"), 1);

  touch("PistolModel");
  EXPECT_TRUE(open("buyPanel1"));
  EXPECT_EQ(ProfileStore::ReadInt("WeaponSelected"), 2);
  touch("Crate");  // no weapon's tag: only logged
  EXPECT_EQ(world.log().count("Crate"), 1);
  EXPECT_EQ(ProfileStore::ReadInt("WeaponSelected"), 2);
}

// The weapon is owned and the canvas is off, so a hit would open selected1 and log the model's
// name. The absence of both shows that the ray stopped short.
TEST_F(WeaponStoreTest, AModelBeyondTheReachOfATapIsNotHit) {
  ProfileStore::WriteInt("Weapon1", 1);
  openStore();
  world.object("Canvas")->setActive(false);
  touch("FarPistol");
  EXPECT_EQ(world.log().count("FarPistol"), 0);
  EXPECT_FALSE(open("selected1"));
}

TEST_F(WeaponStoreTest, AFingerRestingOnAModelSetsItsPanelAgainEveryFrame) {
  openStore();
  world.object("Canvas")->setActive(false);
  const glm::vec3 screen =
      Camera::Main(world.engine())->WorldToScreenPoint(world.object("Ak47Model")->position());
  world->input().setTouches({Touch{1, glm::vec2(screen), TouchPhase::Stationary}});
  world.frames(1);
  ASSERT_TRUE(open("buyPanel2"));
  // The panel is closed by hand under the resting finger. The next frame opens it again, and the
  // log count of 2 shows one hit per frame.
  world.component<Menu>("buyPanel2")->setIsOpen(false);
  world.frames(1);
  EXPECT_TRUE(open("buyPanel2"));
  EXPECT_EQ(world.log().count("Ak47Model"), 2);
  world->input().setTouches({});
}

// The mission index counts from 0, so the third mission is 2, and it replaces the 7 stored before.
TEST_F(WeaponStoreTest, LeavingAlwaysSelectsTheThirdMissionAndLoadsTheMenuWithABar) {
  ProfileStore::WriteInt("MissionSelected", 7);
  TouchWeaponStore& store = openStore();
  EXPECT_EQ(text("percent"), "0%");
  store.LoadLevel();
  EXPECT_TRUE(open("loading"));
  EXPECT_EQ(ProfileStore::ReadInt("MissionSelected"), 2);
  world.frames(2);
  EXPECT_NE(text("percent"), "0%");
  EXPECT_GT(world.component<Image>("Bar")->fillAmount, 0.0f);
  // The wait is bounded: a load that never finishes fails the check below after 30 more frames
  // instead of hanging the program. The store reference isn't used past this point, as the switch
  // replaces its scene.
  for (int i = 0; i < 30 && world.activeSceneName() != "Menu"; ++i) world.frames(1);
  EXPECT_EQ(world.activeSceneName(), "Menu");
}

// The expected value is the larger of 2 and the stored progress: -1, 0 and 1 become 2, while 5 is
// kept.
TEST_F(WeaponStoreTest, TheWalkInShopRaisesEarlyProgressToTwoAndOpensTheStoreOnce) {
  struct Case {
    int cleared, after;
  };
  for (const Case c : {Case{0, 2}, Case{1, 2}, Case{2, 2}, Case{5, 5}, Case{-1, 2}}) {
    SCOPED_TRACE(c.cleared);
    ProfileStore::WriteInt("LevelsCleared", c.cleared);
    // Reloading the level gives each case a new shop that hasn't been entered yet.
    world.switchScene(1);
    world.frames(1);
    WeaponShop& shop = *world->findObjectOfType<WeaponShop>();
    // The walker carries another tag than the player, so standing in the zone neither asks for a
    // switch nor touches the progress.
    shop.Stay(*world.object("Walker"));
    EXPECT_EQ(world.pendingSwitch(), std::nullopt);
    EXPECT_EQ(ProfileStore::ReadInt("LevelsCleared"), c.cleared);
    shop.Stay(*world.object("Player"));
    EXPECT_EQ(ProfileStore::ReadInt("LevelsCleared"), c.after);
    // Index 2 is the store in the build list. The request is taken here but not carried out, so
    // the shop is still there for the second visit.
    EXPECT_EQ(world.pendingSwitch(), std::optional<int>(2));
    // Back to 0, because a second raise would show as 2, whereas the value already reached would
    // hide it.
    ProfileStore::WriteInt("LevelsCleared", 0);
    shop.Stay(*world.object("Player"));  // once per scene load
    EXPECT_EQ(ProfileStore::ReadInt("LevelsCleared"), 0);
  }
}

}  // namespace
}  // namespace cm
