// The weapon-selection panel: opens and closes, and shows which weapons are owned.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class GunDialogue : public Component {
 public:
  static void Describe(TypeBuilder<GunDialogue>& t);

  // Two pictures per weapon: [0] shown while it is not owned, [1] while it is.
  std::vector<Ref<SceneObject>> pistolImage;
  std::vector<Ref<SceneObject>> Ak47Image;
  std::vector<Ref<SceneObject>> Mp5Image;
  std::vector<Ref<SceneObject>> LastGunImage;

  void SelectingGuns();
  void CloseSelection();
};

}  // namespace cm
