// The mission-selection screen: unlocks missions up to the progress and shows the selected one.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"
#include "platform/ui/ui.h"

namespace cm {

// One mission of the selection screen, in mission order.
struct ButtonsTextures {
  Ref<SceneObject> myBtn;
  Ref<SceneObject> GraphicsImage;
  Ref<SceneObject> LockTexture;
  std::string LevelName;
  std::string MissionObjective;

  static void DescribeRecord(FieldList<ButtonsTextures>& f);
};

class LevelSelection : public Component {
 public:
  static void Describe(TypeBuilder<LevelSelection>& t);

  Ref<Text> Level_Name;
  Ref<Text> Level_Objective;
  std::vector<ButtonsTextures> Buttons_Textures;

  void start() override;

  // Locked buttons have no listener, so a player selects only unlocked missions.
  void MissionSelected(int k);
  void InitializeStarsandTicks();

  // The mission the screen opens on: the stored one when it is unlocked, else the last unlocked one
  // (the weapon store writes 2 whatever the progress, and a profile may hold any value).
  [[nodiscard]] static int OpeningMission(int stored, int cleared, int missions);

 private:
  void showMission(const ButtonsTextures& mission);
};

}  // namespace cm
