// One weapon of the store: its price, its four magazine packs and the controls that sell them.
#pragma once

#include "platform/core/component_registry.h"
#include "platform/core/fields.h"
#include "platform/core/ref.h"
#include "platform/ui/ui.h"

namespace cm {

struct Weapon_Specs {
  Ref<SceneObject> BuyWeaponBtn;
  int WeaponWorth = 0;  // cash
  Ref<Text> Weapon_WorthText;
  // Pack k holds 3 × (k + 1) magazines; prices in cash.
  int Mag0_Worth = 0;
  int Mag1_Worth = 0;
  int Mag2_Worth = 0;
  int Mag3_Worth = 0;
  Ref<Text> Mag0_text;
  Ref<Text> Mag1_Text;
  Ref<Text> Mag2_Text;
  Ref<Text> Mag3_Text;
  Ref<SceneObject> Mag0Btn;
  Ref<SceneObject> Mag1Btn;
  Ref<SceneObject> Mag2Btn;
  Ref<SceneObject> Mag3Btn;

  [[nodiscard]] int magWorth(int pack) const;
  [[nodiscard]] const Ref<SceneObject>& magBtn(int pack) const;

  static void DescribeRecord(FieldList<Weapon_Specs>& f);
};

}  // namespace cm
