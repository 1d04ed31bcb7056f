// "GunSelect" is written 0 on waking, so every weapon object that starts in this scene, in whatever order
// the starts run, reads the number of the weapon that is really out: the pistol.
#include "combat/GunSelect.h"

#include <string>

#include "combat/GunFire.h"
#include "combat/Weapons.h"
#include "flow/ProfileStore.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/media/animator.h"

namespace cm {

namespace {

// The same layer numbers as in GunFire.cpp; change both files together.
constexpr int pistolAimLayer = 3;
constexpr int longGunLayer = 4;

// An index past the end or an empty entry is skipped, so a list may be shorter than the number of
// weapons.
void Show(const std::vector<Ref<SceneObject>>& list, std::size_t i, bool shown) {
  if (i < list.size())
    if (SceneObject* o = list[i].get()) o->setActive(shown);
}

}  // namespace

void GunSelect::Describe(TypeBuilder<GunSelect>& t) {
  t.field("guns", &GunSelect::guns)
      .field("aimingOptions", &GunSelect::aimingOptions)
      .field("shootButtons", &GunSelect::shootButtons)
      .field("pistolImage", &GunSelect::pistolImage)
      .field("Ak47Image", &GunSelect::Ak47Image)
      .field("Mp5Image", &GunSelect::Mp5Image)
      .field("LastGunImage", &GunSelect::LastGunImage)
      .operation("PistolSelect", &GunSelect::PistolSelect)
      .operation("Ak47Select", &GunSelect::Ak47Select)
      .operation("Mp5Select", &GunSelect::Mp5Select)
      .operation("oneOtherGun", &GunSelect::oneOtherGun);
}

// The animator must sit on this same object, unlike GunFire's, which is searched for among the
// parents.
void GunSelect::awake() {
  anim = object().getComponent<Animator>();
  ProfileStore::WriteInt(selectedWeaponKey, pistol);
}

void GunSelect::start() {
  ProfileStore::WriteInt(selectedWeaponKey, pistol);
  ShowOwnership({&pistolImage, &Ak47Image, &Mp5Image, &LastGunImage});
}

void GunSelect::PistolSelect() { select(0); }
void GunSelect::Ak47Select() { select(1); }
void GunSelect::Mp5Select() { select(2); }
void GunSelect::oneOtherGun() { select(3); }

// The number is an index into all three lists: select(2) shows entry 2 of guns, aimingOptions and
// shootButtons and hides their others.
void GunSelect::select(int weapon) {
  // Written before the weapon's object is shown, so that its first start loads this weapon.
  ProfileStore::WriteInt(selectedWeaponKey, weapon);
  // Outside aiming both layers are left alone; the next AimingNow raises the one for the weapon
  // selected by then.
  if (GunFire::aiming)
    if (Animator* a = anim.get()) {
      a->setLayerWeight(pistolAimLayer, weapon == pistol ? 1.0f : 0.0f);
      a->setLayerWeight(longGunLayer, weapon == pistol ? 0.0f : 1.0f);
    }
  // The length of guns bounds the loop, so entries of the other two lists beyond it are never
  // touched.
  for (std::size_t i = 0; i < guns.size(); ++i) {
    const bool chosen = static_cast<int>(i) == weapon;
    if (!chosen && weapon == pistol) Log::Write(std::to_string(i));
    Show(guns, i, chosen);
    Show(aimingOptions, i, chosen);
    Show(shootButtons, i, chosen);
  }
}

// Pairs images with the weapons table by index and reads each ownership from the profile; only a
// stored 1 counts as owned. For an owned weapon picture 1 is shown and picture 0 hidden, otherwise
// the reverse.
void GunSelect::ShowOwnership(const WeaponImages& images) {
  for (std::size_t k = 0; k < weapons.size(); ++k) {
    const bool owned = ProfileStore::ReadInt(weapons[k].ownedKey) == 1;
    // A weapon may be passed as null when the caller has no pictures for it.
    if (!images[k]) continue;
    Show(*images[k], 1, owned);
    Show(*images[k], 0, !owned);
  }
  if (ProfileStore::ReadInt(weapons[1].ownedKey) == 1) Log::Write("Im Herer");
}

}  // namespace cm
