// The four categories differ only in their field names, so one set of steps runs over each through a
// table of its members. Only the unlocks persist; the applied look lives in the shared materials.
#include "shop/CharacterCreation.h"

#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/media/shared_materials.h"
#include "platform/ui/ui.h"
#include "shop/Wallet.h"

namespace cm {
namespace {

using Self = CharacterCreation;

// Where one category keeps its pieces: the catalogue, its material and the members of its item record.
template <class Item>
struct Category {
  // The table holds pointers to members, not values: self.*c.catalogue picks the list of the
  // object at hand, so one constant table serves every instance.
  std::vector<Item> Self::*catalogue;
  std::string Self::*material;
  std::string Item::*texture;
  Ref<SceneObject> Item::*button;
  Ref<SceneObject> Item::*lockButton;
  int Item::*worth;
  // Prepare binds the buttons to these public methods, which lead back to Change and Unlock with
  // the same table.
  void (Self::*change)(int);
  void (Self::*unlock)(int);
  const char* name;
};

// The entries go by position. The two buttons share a type, and so do change and unlock, so
// swapping either pair would still compile and only show up at run time.
constexpr Category<Self::Hair> hair{
    &Self::_Hair,         &Self::Hair_Mat,           &Self::Hair::Hair_MainTexture,
    &Self::Hair::HairBtn, &Self::Hair::LockHair_Btn, &Self::Hair::Hair_worth,
    &Self::ChangeHair,    &Self::UnlockHair,         "_Hair"};
// The compiler refuses another category's item members here, but not another category's material,
// since all the material names are plain strings of the screen.
constexpr Category<Self::Shirt> shirt{&Self::_Shirt,
                                      &Self::Shirt_Mat,
                                      &Self::Shirt::Shirt_MainTexture,
                                      &Self::Shirt::ShirtBtn,
                                      &Self::Shirt::LockShirt_Btn,
                                      &Self::Shirt::Shirt_worth,
                                      &Self::ChangeShirt,
                                      &Self::UnlockShirt,
                                      "_Shirt"};
constexpr Category<Self::Jeans> jeans{&Self::_Jeans,
                                      &Self::Jeans_Mat,
                                      &Self::Jeans::Jeans_MainTexture,
                                      &Self::Jeans::JeansBtn,
                                      &Self::Jeans::LockJeans_Btn,
                                      &Self::Jeans::Jeans_worth,
                                      &Self::ChangeJeans,
                                      &Self::UnlockJeans,
                                      "_Jeans"};
constexpr Category<Self::Shoe> shoe{
    &Self::_Shoe,         &Self::Shoe_Mat,           &Self::Shoe::Shoe_MainTexture,
    &Self::Shoe::ShoeBtn, &Self::Shoe::LockShoe_Btn, &Self::Shoe::Shoe_worth,
    &Self::ChangeShoe,    &Self::UnlockShoe,         "_Shoe"};

void SetActive(const Ref<SceneObject>& object, bool active) {
  if (SceneObject* o = object.get()) o->setActive(active);
}

// Shows the item button of an unlocked item, else its lock button.
template <class Item>
void ShowUnlocked(const Category<Item>& c, const Item& item, bool unlocked) {
  SetActive(item.*c.button, unlocked);
  SetActive(item.*c.lockButton, !unlocked);
}

// With four items, 0 to 3 are accepted, while -1 and 4 are logged and give null. The pointer leads
// into the catalogue itself, so it holds only while that vector is not changed.
template <class Item>
const Item* At(const Self& self, const Category<Item>& c, int i) {
  const std::vector<Item>& items = self.*c.catalogue;
  if (i < 0 || i >= static_cast<int>(items.size())) {
    Log::Write(std::string("CharacterCreation: ") + c.name + " has no item " + std::to_string(i));
    return nullptr;
  }
  return &items[static_cast<std::size_t>(i)];
}

// Neither reads nor writes the unlock: a locked item is kept from the player by its hidden button.
// An index out of range leaves the material as it was.
template <class Item>
void Change(Self& self, const Category<Item>& c, int i) {
  if (const Item* item = At(self, c, i))
    SharedMaterials::Of(self.engine()).setMainTexture(self.*c.material, item->*c.texture);
}

template <class Item>
void Unlock(Self& self, const Category<Item>& c, int i) {
  const Item* item = At(self, c, i);
  if (!item) return;
  // Payment comes first. When Spend refuses, nothing is written, the item stays locked, and the
  // player is taken from this screen to the cash store.
  if (!Spend("Cash", item->*c.worth)) {
    if (Menu* store = self.StorMenu.get()) store->setIsOpen(true);
    if (Menu* screen = self.CharacterMenu.get()) screen->setIsOpen(false);
    return;
  }
  // Prepare looks for this same 1 at the next start. The new item is not put on here; its button
  // now appears and does that.
  ProfileStore::WriteInt(item->PrefName, 1);
  ShowUnlocked(c, *item, true);
}

// A control that is missing or has no Button drops the handler without a log line.
void OnClick(const Ref<SceneObject>& control, std::function<void()> handler) {
  SceneObject* object = control.get();
  if (Button* button = object ? object->getComponent<Button>() : nullptr)
    button->addListener(std::move(handler));
}

template <class Item>
void Prepare(Self& self, const Category<Item>& c) {
  const std::vector<Item>& items = self.*c.catalogue;
  // The steps below use item 0 and front(), which need at least one item.
  if (items.empty()) {
    Log::Write(std::string("CharacterCreation: ") + c.name + " is empty");
    return;
  }
  // The chosen look is not stored, so each start puts the first item of the category back on.
  Change(self, c, 0);
  // The first item is free, also right after the profile was cleared.
  ProfileStore::WriteInt(items.front().PrefName, 1);
  // The handlers look the screen up through this reference at each click and do nothing once it is
  // gone.
  const Ref<Self> ref(&self);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const int index = static_cast<int>(i);
    // Copied into locals so that each handler carries its own method pointer and index and does
    // not depend on the table or the loop.
    const auto change = c.change;
    const auto unlock = c.unlock;
    OnClick(items[i].*c.button, [ref, change, index] {
      if (Self* s = ref.get()) (s->*change)(index);
    });
    OnClick(items[i].*c.lockButton, [ref, unlock, index] {
      if (Self* s = ref.get()) (s->*unlock)(index);
    });
    // Any stored value other than 1 counts as locked. The first item's 1 was written before the
    // loop, so it shows as unlocked on its very first start. Items that share a PrefName would be
    // unlocked together from the next start on.
    ShowUnlocked(c, items[i], ProfileStore::ReadInt(items[i].PrefName) == 1);
  }
}

}  // namespace

void Self::Hair::DescribeRecord(FieldList<Hair>& f) {
  f.field("Hair_MainTexture", &Hair::Hair_MainTexture)
      .field("HairBtn", &Hair::HairBtn)
      .field("LockHair_Btn", &Hair::LockHair_Btn)
      .field("Hair_worth", &Hair::Hair_worth)
      .field("PrefName", &Hair::PrefName);
}

void Self::Shirt::DescribeRecord(FieldList<Shirt>& f) {
  f.field("Shirt_MainTexture", &Shirt::Shirt_MainTexture)
      .field("ShirtBtn", &Shirt::ShirtBtn)
      .field("LockShirt_Btn", &Shirt::LockShirt_Btn)
      .field("Shirt_worth", &Shirt::Shirt_worth)
      .field("PrefName", &Shirt::PrefName);
}

void Self::Jeans::DescribeRecord(FieldList<Jeans>& f) {
  f.field("Jeans_MainTexture", &Jeans::Jeans_MainTexture)
      .field("JeansBtn", &Jeans::JeansBtn)
      .field("LockJeans_Btn", &Jeans::LockJeans_Btn)
      .field("Jeans_worth", &Jeans::Jeans_worth)
      .field("PrefName", &Jeans::PrefName);
}

void Self::Shoe::DescribeRecord(FieldList<Shoe>& f) {
  f.field("Shoe_MainTexture", &Shoe::Shoe_MainTexture)
      .field("ShoeBtn", &Shoe::ShoeBtn)
      .field("LockShoe_Btn", &Shoe::LockShoe_Btn)
      .field("Shoe_worth", &Shoe::Shoe_worth)
      .field("PrefName", &Shoe::PrefName);
}

void Self::Describe(TypeBuilder<CharacterCreation>& t) {
  t.field("Model", &Self::Model)
      .field("StorMenu", &Self::StorMenu)
      .field("CharacterMenu", &Self::CharacterMenu)
      .field("Hair_Mat", &Self::Hair_Mat)
      .field("Shirt_Mat", &Self::Shirt_Mat)
      .field("Jeans_Mat", &Self::Jeans_Mat)
      .field("Shoe_Mat", &Self::Shoe_Mat)
      .field("_Hair", &Self::_Hair)
      .field("_Shirt", &Self::_Shirt)
      .field("_Jeans", &Self::_Jeans)
      .field("_Shoe", &Self::_Shoe)
      .operation("ChangeHair", &Self::ChangeHair)
      .operation("ChangeShirt", &Self::ChangeShirt)
      .operation("ChangeJeans", &Self::ChangeJeans)
      .operation("ChangeShoe", &Self::ChangeShoe)
      .operation("UnlockHair", &Self::UnlockHair)
      .operation("UnlockShirt", &Self::UnlockShirt)
      .operation("UnlockJeans", &Self::UnlockJeans)
      .operation("UnlockShoe", &Self::UnlockShoe)
      .operation("ModelActive", &Self::ModelActive)
      .operation("ModelDeactive", &Self::ModelDeactive);
}

// Each category is prepared on its own, so an empty catalogue logs a line and leaves the other
// three working. This adds listeners to the buttons, so running it twice would make one click act
// twice.
void Self::start() {
  SetActive(Model, false);
  Prepare(*this, hair);
  Prepare(*this, shirt);
  Prepare(*this, jeans);
  Prepare(*this, shoe);
}

// These wrappers give each category an ordinary method whose address Describe and the category
// table can take; the index is checked in At, whoever calls.
void Self::ChangeHair(int i) { Change(*this, hair, i); }
void Self::ChangeShirt(int i) { Change(*this, shirt, i); }
void Self::ChangeJeans(int i) { Change(*this, jeans, i); }
void Self::ChangeShoe(int i) { Change(*this, shoe, i); }
// A call for an item that is already unlocked would pay again, as Unlock does not look at the
// stored value; on screen the hidden lock button prevents that.
void Self::UnlockHair(int i) { Unlock(*this, hair, i); }
void Self::UnlockShirt(int i) { Unlock(*this, shirt, i); }
void Self::UnlockJeans(int i) { Unlock(*this, jeans, i); }
void Self::UnlockShoe(int i) { Unlock(*this, shoe, i); }
// Only the preview object is switched; the materials and the unlocks stay as they are.
void Self::ModelActive() { SetActive(Model, true); }
void Self::ModelDeactive() { SetActive(Model, false); }

}  // namespace cm
