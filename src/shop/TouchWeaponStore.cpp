// Store purchases never look at ownership first: a weapon bought again through a panel left open costs
// its price again, and magazines sell whether or not the weapon is owned.
#include "shop/TouchWeaponStore.h"

#include <string>

#include "combat/Weapons.h"
#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/media/camera.h"
#include "platform/physics/physics_system.h"
#include "platform/scene/scene_system.h"
#include "shop/Wallet.h"

namespace cm {
namespace {

// Turns touches on weapon models and clicks on panel buttons into profile changes. start() fills
// the price labels and attaches the buy handlers; update() casts a ray from the first touch and
// passes the hit object to Touched(), which selects an owned weapon or opens the purchase panel of
// an unowned one. The handlers pay from "Cash" through Spend() before they record anything.
// Weapons count from 0 to 3 throughout, and row() maps that number to the matching fields.
// LoadLevel() leaves for the menu and keeps the running load in async_Weapn_, where
// LoadingPercentage3 picks it up.
constexpr const char* menuScene = "Menu";
// Leaving the store always selects this mission.
constexpr int missionOnReturn = 2;

void Open(Menu* menu, bool open) {
  if (menu) menu->setIsOpen(open);
}

// The suffix is added as given: a price of 500 reads "500 CASH" with " CASH" but "500CASH" with
// "CASH".
void ShowPrice(const Ref<Text>& label, int price, const char* suffix) {
  if (Text* text = label.get()) text->text = std::to_string(price) + suffix;
}

// A control that is unset or has no Button is skipped silently. The listener holds a Ref and
// checks it at the click, so a click after the store is gone does nothing.
void OnClick(const Ref<SceneObject>& control, Ref<TouchWeaponStore> store,
             void (TouchWeaponStore::*handler)()) {
  SceneObject* object = control.get();
  Button* button = object ? object->getComponent<Button>() : nullptr;
  if (!button) return;
  button->addListener([store, handler] {
    if (TouchWeaponStore* s = store.get()) (s->*handler)();
  });
}

using Handler = void (TouchWeaponStore::*)();
// Indexed by weapon number, so the order must match row(): entry 0 is BuyWeapon1.
constexpr std::array<Handler, 4> buyHandlers{&TouchWeaponStore::BuyWeapon1, &TouchWeaponStore::BuyWeapon2,
                                             &TouchWeaponStore::BuyWeapon3, &TouchWeaponStore::BuyWeapon4};
// The first index is the weapon, the second the pack: [1][2] is Wp2Mg2Btn, which calls
// buyMagazines(1, 2). Describe() and Initialize() share this table, so a swapped entry would
// misdirect both.
constexpr std::array<std::array<Handler, 4>, 4> packHandlers{{
    {&TouchWeaponStore::Wp1Mg0Btn, &TouchWeaponStore::Wp1Mg1Btn, &TouchWeaponStore::Wp1Mg2Btn,
     &TouchWeaponStore::Wp1Mg3Btn},
    {&TouchWeaponStore::Wp2Mg0Btn, &TouchWeaponStore::Wp2Mg1Btn, &TouchWeaponStore::Wp2Mg2Btn,
     &TouchWeaponStore::Wp2Mg3Btn},
    {&TouchWeaponStore::Wp3Mg0Btn, &TouchWeaponStore::Wp3Mg1Btn, &TouchWeaponStore::Wp3Mg2Btn,
     &TouchWeaponStore::Wp3Mg3Btn},
    {&TouchWeaponStore::Wp4Mg0Btn, &TouchWeaponStore::Wp4Mg1Btn, &TouchWeaponStore::Wp4Mg2Btn,
     &TouchWeaponStore::Wp4Mg3Btn},
}};

}  // namespace

void TouchWeaponStore::Describe(TypeBuilder<TouchWeaponStore>& t) {
  t.field("LoadingMenu", &TouchWeaponStore::LoadingMenu)
      .field("Weapon1", &TouchWeaponStore::Weapon1)
      .field("Weapon2", &TouchWeaponStore::Weapon2)
      .field("Weapon3", &TouchWeaponStore::Weapon3)
      .field("Weapon4", &TouchWeaponStore::Weapon4)
      .field("Weapon1Menu", &TouchWeaponStore::Weapon1Menu)
      .field("Weapon2Menu", &TouchWeaponStore::Weapon2Menu)
      .field("Weapon3Menu", &TouchWeaponStore::Weapon3Menu)
      .field("Weapon4Menu", &TouchWeaponStore::Weapon4Menu)
      .field("StoreMenu", &TouchWeaponStore::StoreMenu)
      .field("Weapon1Selected", &TouchWeaponStore::Weapon1Selected)
      .field("Weapon2Selected", &TouchWeaponStore::Weapon2Selected)
      .field("Weapon3Selected", &TouchWeaponStore::Weapon3Selected)
      .field("Weapon4Selected", &TouchWeaponStore::Weapon4Selected)
      .field("Weapn1MagazineMenu", &TouchWeaponStore::Weapn1MagazineMenu)
      .field("Weapn2MagazineMenu", &TouchWeaponStore::Weapn2MagazineMenu)
      .field("Weapn3MagazineMenu", &TouchWeaponStore::Weapn3MagazineMenu)
      .field("Weapn4MagazineMenu", &TouchWeaponStore::Weapn4MagazineMenu)
      .operation("OpenMenu", &TouchWeaponStore::OpenMenu)
      .operation("CloseMenu", &TouchWeaponStore::CloseMenu)
      .operation("LoadLevel", &TouchWeaponStore::LoadLevel)
      .operation("BuyWeapon1", &TouchWeaponStore::BuyWeapon1)
      .operation("BuyWeapon2", &TouchWeaponStore::BuyWeapon2)
      .operation("BuyWeapon3", &TouchWeaponStore::BuyWeapon3)
      .operation("BuyWeapon4", &TouchWeaponStore::BuyWeapon4);
  // In these names weapons count from 1 but packs from 0: weapon 2 with pack 1 registers
  // "Wp3Mg1Btn".
  for (int weapon = 0; weapon < 4; ++weapon)
    for (int pack = 0; pack < 4; ++pack)
      t.operation("Wp" + std::to_string(weapon + 1) + "Mg" + std::to_string(pack) + "Btn",
                  packHandlers[static_cast<std::size_t>(weapon)][static_cast<std::size_t>(pack)]);
}

// Resolves the panels at each call, so a row is meant for immediate use and not for keeping. A
// panel may be null, which Open() accepts. Any number other than 0, 1 or 2 gives the fourth
// weapon.
TouchWeaponStore::WeaponRow TouchWeaponStore::row(int weapon) const {
  switch (weapon) {
    case 0:
      return {&Weapon1, Weapon1Menu.get(), Weapon1Selected.get(), Weapn1MagazineMenu.get()};
    case 1:
      return {&Weapon2, Weapon2Menu.get(), Weapon2Selected.get(), Weapn2MagazineMenu.get()};
    case 2:
      return {&Weapon3, Weapon3Menu.get(), Weapon3Selected.get(), Weapn3MagazineMenu.get()};
    default:
      return {&Weapon4, Weapon4Menu.get(), Weapon4Selected.get(), Weapn4MagazineMenu.get()};
  }
}

void TouchWeaponStore::start() { Initialize(); }

// Call once per store: each call attaches the click listeners anew.
void TouchWeaponStore::Initialize() {
  const Ref<TouchWeaponStore> self(this);
  for (int weapon = 0; weapon < 4; ++weapon) {
    const Weapon_Specs& prices = *row(weapon).prices;
    const auto w = static_cast<std::size_t>(weapon);
    ShowPrice(prices.Weapon_WorthText, prices.WeaponWorth, " CASH");
    OnClick(prices.BuyWeaponBtn, self, buyHandlers[w]);
    // The first pack's label has the space, the others not: as the store has always shown them.
    ShowPrice(prices.Mag0_text, prices.Mag0_Worth, " CASH");
    ShowPrice(prices.Mag1_Text, prices.Mag1_Worth, "CASH");
    ShowPrice(prices.Mag2_Text, prices.Mag2_Worth, "CASH");
    ShowPrice(prices.Mag3_Text, prices.Mag3_Worth, "CASH");
    for (int pack = 0; pack < 4; ++pack)
      OnClick(prices.magBtn(pack), self, packHandlers[w][static_cast<std::size_t>(pack)]);
  }
}

void TouchWeaponStore::OpenMenu(Menu* menu) { Open(menu, true); }

void TouchWeaponStore::CloseMenu(Menu* menu) { Open(menu, false); }

void TouchWeaponStore::LoadLevel() {
  Open(LoadingMenu.get(), true);
  // Stored before the load is requested, so the menu scene cannot start ahead of the mission
  // choice.
  ProfileStore::WriteInt("MissionSelected", missionOnReturn);
  async_Weapn_ = SceneSystem::Of(engine()).loadSceneAsync(menuScene);
}

// Payment comes first: when Spend() returns false, nothing is recorded and the purchase panel
// stays as it is. A paid weapon becomes owned but not selected; that takes a later touch on the
// model.
void TouchWeaponStore::buyWeapon(int weapon) {
  const WeaponRow r = row(weapon);
  if (!Spend("Cash", r.prices->WeaponWorth)) return;
  ProfileStore::WriteInt(weapons[static_cast<std::size_t>(weapon)].ownedKey, 1);
  Open(r.purchase, false);
  Open(r.magazines, true);
}

void TouchWeaponStore::buyMagazines(int weapon, int pack) {
  const WeaponRow r = row(weapon);
  if (!Spend("Cash", r.prices->magWorth(pack))) return;
  const std::string_view key = weapons[static_cast<std::size_t>(weapon)].magsKey;
  // Adds to the stored count: pack 0 brings 3 magazines, pack 3 brings 12.
  ProfileStore::AddInt(key, 3 * (pack + 1));
  Open(r.magazines, false);
}

// Goes through all four highlights so that the previous one closes: selecting 2 opens 2 and closes
// 0, 1 and 3.
void TouchWeaponStore::select(int weapon) {
  ProfileStore::WriteInt("WeaponSelected", weapon);
  for (int other = 0; other < 4; ++other) Open(row(other).selected, other == weapon);
}

// The first weapon whose tag matches ends the search. An object with none of the four tags changes
// nothing and is only logged.
void TouchWeaponStore::Touched(SceneObject& hit) {
  for (int weapon = 0; weapon < 4; ++weapon) {
    const WeaponInfo& info = weapons[static_cast<std::size_t>(weapon)];
    if (!hit.compareTag(info.storeTag)) continue;
    if (ProfileStore::ReadInt(info.ownedKey) == 1)
      select(weapon);
    else
      Open(row(weapon).purchase, true);
    break;
  }
  Log::Write(hit.name());
}

// The touch's phase is not checked, so each update that still lists a touch casts again. Repeated
// hits on an owned weapon just store the same selection.
void TouchWeaponStore::update() {
  const auto& touches = engine().input().touches();
  if (touches.empty()) return;
  Camera* camera = Camera::Main(engine());
  if (!camera) return;
  const glm::vec2 at = touches.front().position;
  const Ray ray = camera->ScreenPointToRay(at);
  // Without this, a tap on a panel's button would also reach the model behind it.
  if (IsPointerOverUi(engine(), at)) return;
  const auto hit = PhysicsSystem::Of(engine()).raycast(ray.origin, ray.direction, touchReach);
  if (!hit || !hit->object) return;
  Touched(*hit->object);
}

}  // namespace cm
