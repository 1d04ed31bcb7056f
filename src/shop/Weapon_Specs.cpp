// Field names as the store scene writes them, spellings included.
#include "shop/Weapon_Specs.h"

namespace cm {

// Holds the field table of one weapon's store record and the lookups that turn a pack number into
// its price or button. TouchWeaponStore uses magBtn() to attach the click handlers and magWorth()
// to charge for the same pack, so both switches must keep the same order.
void Weapon_Specs::DescribeRecord(FieldList<Weapon_Specs>& f) {
  f.field("BuyWeaponBtn", &Weapon_Specs::BuyWeaponBtn)
      .field("WeaponWorth", &Weapon_Specs::WeaponWorth)
      .field("Weapon_WorthText", &Weapon_Specs::Weapon_WorthText)
      .field("Mag0_Worth", &Weapon_Specs::Mag0_Worth)
      .field("Mag1_Worth", &Weapon_Specs::Mag1_Worth)
      .field("Mag2_Worth", &Weapon_Specs::Mag2_Worth)
      .field("Mag3_Worth", &Weapon_Specs::Mag3_Worth)
      .field("Mag0_text", &Weapon_Specs::Mag0_text)
      .field("Mag1_Text", &Weapon_Specs::Mag1_Text)
      .field("Mag2_Text", &Weapon_Specs::Mag2_Text)
      .field("Mag3_Text", &Weapon_Specs::Mag3_Text)
      .field("Mag0Btn", &Weapon_Specs::Mag0Btn)
      .field("Mag1Btn", &Weapon_Specs::Mag1Btn)
      .field("Mag2Btn", &Weapon_Specs::Mag2Btn)
      .field("Mag3Btn", &Weapon_Specs::Mag3Btn);
}

// Pack 3 and any number outside 0 to 2 give the last price.
int Weapon_Specs::magWorth(int pack) const {
  switch (pack) {
    case 0:
      return Mag0_Worth;
    case 1:
      return Mag1_Worth;
    case 2:
      return Mag2_Worth;
    default:
      return Mag3_Worth;
  }
}

// Returns a reference to the record's own field, so it must not outlive the record.
const Ref<SceneObject>& Weapon_Specs::magBtn(int pack) const {
  switch (pack) {
    case 0:
      return Mag0Btn;
    case 1:
      return Mag1Btn;
    case 2:
      return Mag2Btn;
    default:
      return Mag3Btn;
  }
}

}  // namespace cm
