// The main menu: panel switching, mission start, weapon store, sound and music switches, profile reset.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "flow/Menu.h"
#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/ui.h"

namespace cm {

class MenuManger : public Component {
 public:
  MenuManger() { wantTicks(TickUpdate); }
  static void Describe(TypeBuilder<MenuManger>& t);

  std::vector<Ref<Menu>> Menus;
  Ref<Menu> Loading;
  Ref<Menu> CurrentMenu;
  Ref<Image> SoundImage;
  Ref<Image> MusicImg;
  Ref<Menu> PreviousMenu;  // kept for the scenes; nothing reads it
  Ref<Menu> Store;         // kept for the scenes; nothing reads it
  std::string TextureForPost;

  // The mission load started from the menu; kept until a new one replaces it.
  static std::shared_ptr<SceneLoad> async2;

  void start() override;
  void update() override;

  void ShowMenu(Menu* menu);
  void Showothermenu(Menu* menu);
  void othermenuopen(Menu* menu);
  void OtherMenu(Menu* menu);
  void LoadMenubyIndex(int index);
  void StartMission();
  void LoadLevel();
  void WeaponStore();
  void Load_Level1();
  void Sound();
  void Music();
  void Video_CallBack();
  void ClearSaveOk();
  void Quit();
  void MoreApps() {}
  void Twitter() {}
  void Facebook() {}
  void HelpButton() {}
};

}  // namespace cm
