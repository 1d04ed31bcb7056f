// The in-mission menu switcher: opens and closes the mission's panels and leaves the mission.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "flow/Menu.h"
#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"
#include "platform/scene/scene_manager.h"

namespace cm {

// A mission's name and objective as the menu's mission list shows them, in mission order.
struct MissionText {
  std::string LevelName;
  std::string MissionObjective;

  static void DescribeRecord(FieldList<MissionText>& f);
};

class gamplaymanager : public Component {
 public:
  static void Describe(TypeBuilder<gamplaymanager>& t);

  Ref<Menu> CurrentMenu;
  Ref<Menu> gamplaymenu;
  Ref<Menu> loadingmenu;
  Ref<SceneObject> canvasMain;
  // Stored as "LevelName" and "LevelObjective" when a mission scene wakes, so a mission reached with
  // Next shows its own name and objective and not the one picked on the menu.
  std::vector<MissionText> missionTexts;

  // The scene load last started when leaving a mission; followed by LoadingPercentage2.
  static std::shared_ptr<SceneLoad> async1;

  void awake() override;
  void start() override;

  // Panel buttons; current_menu is the panel the button sits on, or null.
  void Replay(Menu* current_menu);
  void Resume(Menu* current_menu);
  void Next(Menu* current_menu);
  void Mainmenu(Menu* current_menu);
  // Run one second after the buttons above.
  void loadlevel();
  void loadnextlevel();
  void levelMenu();

  // From a press of Replay, Next or Mainmenu until the scene goes: the loading overlay is up.
  [[nodiscard]] bool leaving() const { return leaving_; }

  void ShowMenu(Menu* menu);
  void Showothermenu(Menu* menu);
  void OtherMenuopen(Menu* menu);
  void OtherMenu(Menu* menu);
  void MoreApps();

 private:
  void showHud();
  void closeAndShowLoading(Menu* current_menu);

  bool leaving_ = false;
};

}  // namespace cm
