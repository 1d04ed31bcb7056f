// The weapon store: tapping a model buys or selects it, packs of magazines, and the way back to the menu.
#pragma once

#include <array>
#include <memory>

#include "flow/Menu.h"
#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/scene/scene_manager.h"
#include "shop/Weapon_Specs.h"

namespace cm {

class TouchWeaponStore : public Component {
 public:
  TouchWeaponStore() { wantTicks(TickUpdate); }
  static void Describe(TypeBuilder<TouchWeaponStore>& t);

  Ref<Menu> LoadingMenu;
  // Weapons 0 … 3 in the profile's numbering.
  Weapon_Specs Weapon1, Weapon2, Weapon3, Weapon4;
  Ref<Menu> Weapon1Menu, Weapon2Menu, Weapon3Menu, Weapon4Menu;  // purchase panels
  Ref<Menu> StoreMenu;                                           // opened and closed by bound buttons only
  Ref<Menu> Weapon1Selected, Weapon2Selected, Weapon3Selected, Weapon4Selected;  // highlights
  Ref<Menu> Weapn1MagazineMenu, Weapn2MagazineMenu, Weapn3MagazineMenu, Weapn4MagazineMenu;

  // The menu's background load once LoadLevel started it; null before.
  [[nodiscard]] const std::shared_ptr<SceneLoad>& async_Weapn() const { return async_Weapn_; }

  void start() override;
  void update() override;

  void Initialize();
  void OpenMenu(Menu* menu);
  void CloseMenu(Menu* menu);
  void LoadLevel();
  // One hit of the touch ray, by the hit object's tag: select an owned weapon, offer an unowned one.
  void Touched(SceneObject& hit);

  void BuyWeapon1() { buyWeapon(0); }
  void BuyWeapon2() { buyWeapon(1); }
  void BuyWeapon3() { buyWeapon(2); }
  void BuyWeapon4() { buyWeapon(3); }
  void Wp1Mg0Btn() { buyMagazines(0, 0); }
  void Wp1Mg1Btn() { buyMagazines(0, 1); }
  void Wp1Mg2Btn() { buyMagazines(0, 2); }
  void Wp1Mg3Btn() { buyMagazines(0, 3); }
  void Wp2Mg0Btn() { buyMagazines(1, 0); }
  void Wp2Mg1Btn() { buyMagazines(1, 1); }
  void Wp2Mg2Btn() { buyMagazines(1, 2); }
  void Wp2Mg3Btn() { buyMagazines(1, 3); }
  void Wp3Mg0Btn() { buyMagazines(2, 0); }
  void Wp3Mg1Btn() { buyMagazines(2, 1); }
  void Wp3Mg2Btn() { buyMagazines(2, 2); }
  void Wp3Mg3Btn() { buyMagazines(2, 3); }
  void Wp4Mg0Btn() { buyMagazines(3, 0); }
  void Wp4Mg1Btn() { buyMagazines(3, 1); }
  void Wp4Mg2Btn() { buyMagazines(3, 2); }
  void Wp4Mg3Btn() { buyMagazines(3, 3); }

  // Touches farther than this miss the models.
  static constexpr float touchReach = 200.0f;

 private:
  struct WeaponRow {
    const Weapon_Specs* prices;
    Menu* purchase;
    Menu* selected;
    Menu* magazines;
  };
  [[nodiscard]] WeaponRow row(int weapon) const;
  void buyWeapon(int weapon);
  void buyMagazines(int weapon, int pack);
  void select(int weapon);

  std::shared_ptr<SceneLoad> async_Weapn_;
};

}  // namespace cm
