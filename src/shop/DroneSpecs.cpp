// An upgrade is paid only when both currencies suffice, and a drone not owned sells nothing. A stored
// fill that is neither 0 nor 1 leaves the panel as designed.
#include "shop/DroneSpecs.h"

#include <string>

#include "flow/ProfileStore.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "shop/Wallet.h"

namespace cm {
namespace {

// Runs one drone's upgrade panel against the profile. awake() reads the stored fill of the four
// upgrades, shows each as bought or for sale, and attaches click listeners that lead to buy().
// buy() checks ownership, then both balances, and only then stores the fill and takes the payment.
// Both methods go through upgrade(), which gathers one upgrade's widgets and prices by number. The
// object's name is part of the saved keys, so renaming the object cuts the panel off from its
// progress.
void SetActive(const Ref<SceneObject>& object, bool active) {
  if (SceneObject* o = object.get()) o->setActive(active);
}

// An object named "Drone2" and k = 3 give "Drone2FillAmount3". awake() and buy() both build the
// key here, so a bought upgrade is found again.
std::string FillKey(const SceneObject& panel, int k) {
  return panel.name() + "FillAmount" + std::to_string(k);
}

}  // namespace

void DroneSpecs::Describe(TypeBuilder<DroneSpecs>& t) {
  t.field("Spec1Btn", &DroneSpecs::Spec1Btn)
      .field("Spec2Btn", &DroneSpecs::Spec2Btn)
      .field("Spec3Btn", &DroneSpecs::Spec3Btn)
      .field("Spec4Btn", &DroneSpecs::Spec4Btn)
      .field("Sp1TxtMaxed", &DroneSpecs::Sp1TxtMaxed)
      .field("Sp2TxtMaxed", &DroneSpecs::Sp2TxtMaxed)
      .field("Sp3TxtMaxed", &DroneSpecs::Sp3TxtMaxed)
      .field("Sp4TxtMaxed", &DroneSpecs::Sp4TxtMaxed)
      .field("CoinsMoney1", &DroneSpecs::CoinsMoney1)
      .field("CoinsMoney2", &DroneSpecs::CoinsMoney2)
      .field("CoinsMoney3", &DroneSpecs::CoinsMoney3)
      .field("CoinsMoney4", &DroneSpecs::CoinsMoney4)
      .field("Spec1Bar", &DroneSpecs::Spec1Bar)
      .field("Spec2Bar", &DroneSpecs::Spec2Bar)
      .field("Spec3Bar", &DroneSpecs::Spec3Bar)
      .field("Spec4Bar", &DroneSpecs::Spec4Bar)
      .field("Worth1", &DroneSpecs::Worth1)
      .field("Worth2", &DroneSpecs::Worth2)
      .field("Worth3", &DroneSpecs::Worth3)
      .field("Worth4", &DroneSpecs::Worth4)
      .field("Coins1", &DroneSpecs::Coins1)
      .field("Money1", &DroneSpecs::Money1)
      .field("Coins2", &DroneSpecs::Coins2)
      .field("Money2", &DroneSpecs::Money2)
      .field("Coins3", &DroneSpecs::Coins3)
      .field("Money3", &DroneSpecs::Money3)
      .field("Coins4", &DroneSpecs::Coins4)
      .field("Money4", &DroneSpecs::Money4)
      .field("LoadOut", &DroneSpecs::LoadOut)
      .field("ModelWorthCash", &DroneSpecs::ModelWorthCash)
      .field("ModelWorthCoin", &DroneSpecs::ModelWorthCoin)
      .field("StoreMenu", &DroneSpecs::StoreMenu)
      .field("FirstObject", &DroneSpecs::FirstObject)
      .operation("Spec1Function", &DroneSpecs::Spec1Function)
      .operation("Spec2Function", &DroneSpecs::Spec2Function)
      .operation("Spec3Function", &DroneSpecs::Spec3Function)
      .operation("Spec4Function", &DroneSpecs::Spec4Function)
      .operation("DoneLoadOut", &DroneSpecs::DoneLoadOut);
}

// The result points into this component's own fields, so use it only while the component lives.
// Callers pass 1 to 4; the default takes everything except 1, 2 and 3.
DroneSpecs::Upgrade DroneSpecs::upgrade(int k) const {
  switch (k) {
    case 1:
      return {&Spec1Btn, &Sp1TxtMaxed, &CoinsMoney1, &Spec1Bar, &Worth1, &Coins1, &Money1, "Spec1"};
    case 2:
      return {&Spec2Btn, &Sp2TxtMaxed, &CoinsMoney2, &Spec2Bar, &Worth2, &Coins2, &Money2, "Spec2"};
    case 3:
      return {&Spec3Btn, &Sp3TxtMaxed, &CoinsMoney3, &Spec3Bar, &Worth3, &Coins3, &Money3, "Spec3"};
    default:
      return {&Spec4Btn, &Sp4TxtMaxed, &CoinsMoney4, &Spec4Bar, &Worth4, &Coins4, &Money4, "Spec4"};
  }
}

void DroneSpecs::awake() {
  Log::Write("Start");
  const std::string& drone = object().name();
  // buy() refuses a drone whose key is not 1, so a starting drone is marked as owned before its
  // listeners are attached.
  if (FirstObject) ProfileStore::WriteInt(drone, 1);
  const Ref<DroneSpecs> self(this);
  for (int k = 1; k <= 4; ++k) {
    const Upgrade u = upgrade(k);
    const float fill = ProfileStore::ReadFloat(FillKey(object(), k));
    // The exact comparison holds because buy() stores exactly 1.0f.
    if (fill == 1.0f) {
      SetActive(*u.maxed, true);
      SetActive(*u.button, false);
      SetActive(*u.price, false);
      if (Image* bar = u.bar->get()) bar->setFillAmount(fill);
    } else if (fill == 0.0f) {
      if (u.worth->size() >= 2) {
        if (Text* coins = u.coins->get()) coins->text = std::to_string((*u.worth)[0]);
        if (Text* money = u.money->get()) money->text = std::to_string((*u.worth)[1]);
      } else {
        Log::Write(drone + ": Worth" + std::to_string(k) + " needs a price in Coins and one in Money");
      }
      SetActive(*u.button, true);
      SetActive(*u.price, true);
      SetActive(*u.maxed, false);
    }
    // Attached for every fill value, since the branches above only set what is visible. The click
    // looks the component up again through self and does nothing if it is gone.
    if (SceneObject* control = u.button->get())
      if (Button* button = control->getComponent<Button>())
        button->addListener([self, k] {
          if (DroneSpecs* s = self.get()) s->buy(k);
        });
  }
}

void DroneSpecs::buy(int k) {
  if (ProfileStore::ReadInt(object().name()) != 1) return;
  const Upgrade u = upgrade(k);
  if (u.worth->size() < 2) {
    Log::Write(object().name() + ": Worth" + std::to_string(k) + " needs a price in Coins and one in Money");
    return;
  }
  const int coins = (*u.worth)[0];
  const int money = (*u.worth)[1];
  // Both balances are compared before anything is written, so a shortfall in one leaves the other
  // untouched. With prices of 100 Coins and 50 Money, balances of 120 and 40 pay nothing and open
  // StoreMenu. This check is also why the Spend() results below can be ignored.
  if (ProfileStore::ReadInt("Coins") >= coins && ProfileStore::ReadInt("Money") >= money) {
    const std::string key = FillKey(object(), k);
    ProfileStore::WriteFloat(key, 1.0f);
    if (Image* bar = u.bar->get()) bar->setFillAmount(ProfileStore::ReadFloat(key));
    SetActive(*u.button, false);
    SetActive(*u.price, false);
    SetActive(*u.maxed, true);
    (void)Spend("Coins", coins);
    (void)Spend("Money", money);
  } else if (Menu* store = StoreMenu.get()) {
    store->setIsOpen(true);
  }
  // Logged for paid and unpaid tries alike, but not after the early returns above.
  Log::Write(u.tried);
}

// The key is shared by all drones, so the last panel to call this decides the stored value.
void DroneSpecs::DoneLoadOut() { ProfileStore::WriteInt("LoadOut", LoadOut); }

}  // namespace cm
