// The in-mission weapon switcher on the player: one weapon object, its aim and fire controls shown at a
// time, and the owned-weapon pictures.
#pragma once

#include <array>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class Animator;

// Two pictures per weapon: [0] shown while it is not owned, [1] while it is.
using WeaponImages = std::array<const std::vector<Ref<SceneObject>>*, 4>;

class GunSelect : public Component {
 public:
  static void Describe(TypeBuilder<GunSelect>& t);

  // Indexed by weapon number.
  std::vector<Ref<SceneObject>> guns;
  std::vector<Ref<SceneObject>> aimingOptions;
  std::vector<Ref<SceneObject>> shootButtons;
  std::vector<Ref<SceneObject>> pistolImage;
  std::vector<Ref<SceneObject>> Ak47Image;
  std::vector<Ref<SceneObject>> Mp5Image;
  std::vector<Ref<SceneObject>> LastGunImage;

  void awake() override;
  void start() override;

  void PistolSelect();
  void Ak47Select();
  void Mp5Select();
  void oneOtherGun();

  // Shared with the selection panel.
  static void ShowOwnership(const WeaponImages& images);

 private:
  void select(int weapon);
  Ref<Animator> anim;
};

}  // namespace cm
