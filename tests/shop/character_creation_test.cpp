// The character screen: free first items, unlocks for cash, clothing keys, and looks kept in shared
// materials.
#include <gtest/gtest.h>

#include <string>

#include "flow/Menu.h"
#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/media/mesh_renderer.h"
#include "platform/media/shared_materials.h"
#include "platform/ui/ui.h"
#include "shop/CharacterCreation.h"
#include "support/harness.h"

namespace cm {
namespace {

// Per category: its catalogue, record word and the materials of the fixture.
struct CategoryNames {
  const char* word;      // "Hair", "Shirt", ...
  const char* material;  // the shared material's name in the fixture
};
// The word is more than a label: it forms the JSON field names ("_Hair", "Hair_Mat"), the object
// names ("BtnHair1") and the profile keys ("Hair1"), so changing one here changes all of them.
constexpr CategoryNames categories[] = {
    {"Hair", "HairMat"}, {"Shirt", "ShirtMat"}, {"Jeans", "JeansMat"}, {"Shoe", "ShoeMat"}};

// Three items per category priced 0, 100 and 250; shirt items 2 and 3 share a key.
std::string Scene() {
  // Two texts grow side by side: catalogues goes inside the CharacterCreation component, objects
  // into the scene's object list. Each piece begins with a comma because both are appended after
  // entries that are already there.
  std::string objects, catalogues;
  for (const CategoryNames& c : categories) {
    const std::string w = c.word;
    std::string items;
    // Item i costs 100 * i, so the four items cost 0, 100, 200 and 300. Shirt item 3 takes the key
    // "Shirt2" but keeps its own texture "texShirt3" and its own buttons.
    for (int i = 0; i < 4; ++i) {
      const std::string n = w + std::to_string(i);
      const std::string key = (w == "Shirt" && i == 3) ? "Shirt2" : n;
      // For Hair item 1 this yields {"Hair_MainTexture": "texHair1", "HairBtn": "btnHair1",
      // "LockHair_Btn": "lockHair1", "Hair_worth": 100, "PrefName": "Hair1"}. Only the first item
      // goes without a leading comma, since it opens the array.
      items += std::string(items.empty() ? "" : ", ") + R"({")" + w + R"(_MainTexture": "tex)" + n +
               R"(", ")" + w + R"(Btn": "btn)" + n + R"(", "Lock)" + w + R"(_Btn": "lock)" + n + R"(", ")" +
               w + R"(_worth": )" + std::to_string(i == 0 ? 0 : 100 * i) + R"(, "PrefName": ")" + key +
               R"("})";
      // The catalogue refers to these objects by id, while the tests find them by name, hence
      // "btnHair1" beside "BtnHair1".
      objects +=
          R"(, {"id": "btn)" + n + R"(", "name": "Btn)" + n + R"(", "components": [{"type": "Button"}]})";
      objects +=
          R"(, {"id": "lock)" + n + R"(", "name": "Lock)" + n + R"(", "components": [{"type": "Button"}]})";
    }
    catalogues += R"(, "_)" + w + R"(": [)" + items + R"(], ")" + w + R"(_Mat": ")" + c.material + R"(")";
  }
  // The model and the level's player both name "ShirtMat" and carry the texture "designed", so a
  // shirt applied on the screen can be told from what the scene file gave them. Both panels share
  // one controller, whose isOpen parameter the Menu component needs.
  return R"({"defines": {"panel": {"parameters": [{"name": "isOpen", "type": "bool"}], "layers": [{"states": [{"name": "Closed"}]}]}},
    "objects": [
    {"id": "model", "name": "Model", "components": [{"type": "MeshRenderer", "mesh": "body", "material": "ShirtMat", "mainTexture": "designed"}]},
    {"id": "store", "name": "StorePanel", "components": [{"type": "Animator", "controller": {"$use": "panel"}}, {"type": "Menu"}]},
    {"id": "character", "name": "CharacterPanel", "components": [{"type": "Animator", "controller": {"$use": "panel"}}, {"type": "Menu"}]},
    {"name": "Screen", "components": [{"type": "CharacterCreation", "Model": "model", "StorMenu": "store", "CharacterMenu": "character")" +
         catalogues + "}]}" + objects + "]}";
}

// SetUp only registers the scenes. Tests write the profile first and then call openScreen(),
// because the unlocked state is read when the screen starts.
class CharacterCreationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.setBuildList({{"Menu", world.writeFile("menu.json", Scene())},
                        {"Level3", world.writeFile("level.json", R"({"objects": [
                           {"name": "Player", "components": [{"type": "MeshRenderer", "mesh": "body", "material": "ShirtMat", "mainTexture": "designed"}]}]})")}});
  }
  // Also used when scene 0 is already active: the switch loads it again, so the screen starts
  // afresh and shows what the profile holds now.
  void openScreen() {
    world.switchScene(0);
    world.frames(1);
  }
  CharacterCreation& screen() { return *world->findObjectOfType<CharacterCreation>(); }
  bool active(const std::string& name) { return world.object(name)->activeSelf(); }
  // Both objects are checked, here and in lockedShown, so an item showing both of its buttons or
  // neither counts as neither unlocked nor locked.
  bool unlockedShown(const std::string& item) { return active("Btn" + item) && !active("Lock" + item); }
  bool lockedShown(const std::string& item) { return !active("Btn" + item) && active("Lock" + item); }
  // Reads the shared material itself and not a renderer, so it works in any scene; a material
  // without a stored texture gives an empty string.
  std::string look(const char* material) {
    const std::string* texture = SharedMaterials::Of(world.engine()).mainTexture(material);
    return texture ? *texture : "";
  }

  TestWorld world{{.game = true}};
};

// Starting the screen on an empty profile has effects of its own: it stores 1 under each
// category's first key, applies that item's texture to the category's material and hides the
// preview model.
TEST_F(CharacterCreationTest, AnEmptyProfileUnlocksOnlyTheFirstItemOfEachCategory) {
  openScreen();
  EXPECT_FALSE(active("Model"));
  for (const CategoryNames& c : categories) {
    const std::string w = c.word;
    SCOPED_TRACE(w);
    EXPECT_EQ(ProfileStore::ReadInt(w + "0"), 1);
    EXPECT_TRUE(unlockedShown(w + "0"));
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(lockedShown(w + std::to_string(i))) << i;
    EXPECT_EQ(look(c.material), "tex" + w + "0");
  }
}

TEST_F(CharacterCreationTest, OnlyAKeyHoldingExactlyOneCountsAsUnlocked) {
  struct Case {
    int stored;
    bool unlocked;
  };
  // A test for "not zero" would wrongly unlock on 2 and -1. The screen is reopened for each value,
  // since the stored key is read at its start.
  for (const Case c : {Case{1, true}, Case{2, false}, Case{0, false}, Case{-1, false}}) {
    SCOPED_TRACE(c.stored);
    ProfileStore::WriteInt("Jeans1", c.stored);
    openScreen();
    EXPECT_EQ(unlockedShown("Jeans1"), c.unlocked);
    EXPECT_EQ(lockedShown("Jeans1"), !c.unlocked);
  }
}

TEST_F(CharacterCreationTest, AnUnlockIsPaidOnlyFromEnoughCashAndOtherwiseOpensTheCashStore) {
  struct Case {
    int cash;
    bool unlocked;
    int after;
  };
  // Hair item 2 costs 200.
  for (const Case c : {Case{200, true, 0}, Case{201, true, 1}, Case{199, false, 199}}) {
    SCOPED_TRACE(c.cash);
    // Without this, "Hair2" would still be unlocked from the first case, and the later ones would
    // find nothing to buy.
    TestWorld::FreshProfile();
    ProfileStore::WriteInt("Cash", c.cash);
    openScreen();
    // The panel is opened first so that a refusal can be seen closing it: with 199 the store panel
    // opens and this one closes, with 200 or 201 it stays open.
    world.component<Menu>("CharacterPanel")->setIsOpen(true);
    world.component<Button>("LockHair2")->click();
    EXPECT_EQ(ProfileStore::ReadInt("Cash"), c.after);
    EXPECT_EQ(ProfileStore::ReadInt("Hair2"), c.unlocked ? 1 : 0);
    EXPECT_EQ(unlockedShown("Hair2"), c.unlocked);
    EXPECT_EQ(world.component<Menu>("StorePanel")->isOpen(), !c.unlocked);
    EXPECT_EQ(world.component<Menu>("CharacterPanel")->isOpen(), c.unlocked);
    EXPECT_EQ(look("HairMat"), "texHair0");  // unlocking does not apply the item
  }
}

// Only item 2 is paid for, 500 - 200 = 300. Item 3 reads the same key, "Shirt2", so after the
// screen is opened again it shows as unlocked at no further cost.
TEST_F(CharacterCreationTest, ItemsSharingAKeyUnlockTogether) {
  ProfileStore::WriteInt("Cash", 500);
  openScreen();
  screen().UnlockShirt(2);
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 300);
  openScreen();
  EXPECT_TRUE(unlockedShown("Shirt2"));
  EXPECT_TRUE(unlockedShown("Shirt3"));
}

TEST_F(CharacterCreationTest, AnAppliedLookShowsOnThePlayerElsewhereUntilTheScreenStartsAgain) {
  openScreen();
  world.component<Button>("BtnShirt3")->click();  // an item button works whether or not it is shown
  EXPECT_EQ(look("ShirtMat"), "texShirt3");
  EXPECT_EQ(ProfileStore::ReadInt("Shirt2"), 0);  // applying writes nothing
  world.switchScene(1);
  world.frames(1);
  // The player's renderer was designed with another texture; seeing "texShirt3" proves that the
  // shared material wins over it and outlives the scene that set it.
  EXPECT_EQ(ShownMainTexture(world.engine(), *world.component<MeshRenderer>("Player")), "texShirt3");
  openScreen();
  EXPECT_EQ(look("ShirtMat"), "texShirt0");
}

// The first item returns because starting the screen writes its key again; the paid "Shoe1" has
// nothing to restore it.
TEST_F(CharacterCreationTest, ClearingTheProfileLocksEverythingButTheFirstItemsAgain) {
  ProfileStore::WriteInt("Cash", 1000);
  openScreen();
  screen().UnlockShoe(1);
  ProfileStore::ClearAll();
  openScreen();
  EXPECT_TRUE(unlockedShown("Shoe0"));
  EXPECT_TRUE(lockedShown("Shoe1"));
}

TEST_F(CharacterCreationTest, ThePreviewModelFollowsItsButtonsAndABadIndexChangesNothing) {
  openScreen();
  screen().ModelActive();
  EXPECT_TRUE(active("Model"));
  screen().ModelDeactive();
  EXPECT_FALSE(active("Model"));
  // Enough for any item in the fixture, so an unchanged balance means the index was refused and
  // not that money was short. The catalogues have indexes 0 to 3, which puts 9 and -1 outside at
  // either end.
  ProfileStore::WriteInt("Cash", 1000);
  screen().ChangeHair(9);
  screen().UnlockJeans(-1);
  EXPECT_EQ(look("HairMat"), "texHair0");
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 1000);
}

}  // namespace
}  // namespace cm
