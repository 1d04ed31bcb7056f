// Loading bar of the weapon store's return to the menu.
#pragma once

#include "flow/LoadingBar.h"
#include "shop/TouchWeaponStore.h"

namespace cm {

class LoadingPercentage3 : public LoadingBar {
 public:
  static void Describe(TypeBuilder<LoadingPercentage3>& t);

  Ref<TouchWeaponStore> Wstore;

 protected:
  [[nodiscard]] const SceneLoad* load() const override;
};

}  // namespace cm
