// One drone panel of the drone screen: four one-time upgrades paid in "Coins" and "Money" together.
#pragma once

#include <vector>

#include "flow/Menu.h"
#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/ui/ui.h"

namespace cm {

// The panel's object name is the drone's profile key: 1 when owned; the name + "FillAmount1" … "4"
// holds 1.0 for a bought upgrade.
class DroneSpecs : public Component {
 public:
  static void Describe(TypeBuilder<DroneSpecs>& t);

  Ref<SceneObject> Spec1Btn, Spec2Btn, Spec3Btn, Spec4Btn;
  Ref<SceneObject> Sp1TxtMaxed, Sp2TxtMaxed, Sp3TxtMaxed, Sp4TxtMaxed;  // shown once bought
  Ref<SceneObject> CoinsMoney1, CoinsMoney2, CoinsMoney3, CoinsMoney4;  // the price displays
  Ref<Image> Spec1Bar, Spec2Bar, Spec3Bar, Spec4Bar;
  // [0] the price in "Coins", [1] in "Money".
  std::vector<int> Worth1, Worth2, Worth3, Worth4;
  Ref<Text> Coins1, Money1, Coins2, Money2, Coins3, Money3, Coins4, Money4;
  int LoadOut = 0;
  int ModelWorthCash = 0;  // the drone's own prices; nothing sells drones yet
  int ModelWorthCoin = 0;
  Ref<Menu> StoreMenu;       // opened when the player cannot pay
  bool FirstObject = false;  // owned from the start

  void awake() override;

  void Spec1Function() { buy(1); }
  void Spec2Function() { buy(2); }
  void Spec3Function() { buy(3); }
  void Spec4Function() { buy(4); }
  void DoneLoadOut();

 private:
  struct Upgrade {
    const Ref<SceneObject>* button;
    const Ref<SceneObject>* maxed;
    const Ref<SceneObject>* price;
    const Ref<Image>* bar;
    const std::vector<int>* worth;
    const Ref<Text>* coins;
    const Ref<Text>* money;
    const char* tried;  // the log line of a tap on this upgrade
  };
  [[nodiscard]] Upgrade upgrade(int k) const;
  void buy(int k);
};

}  // namespace cm
