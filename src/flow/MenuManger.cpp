// Main-menu operations bound to its buttons, and the per-frame sound and music icons.
#include "flow/MenuManger.h"

#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/media/audio.h"
#include "platform/scene/scene_system.h"
#include "publisher/ClientIde.h"
#include "publisher/ClientIdeSystem.h"

namespace cm {

// Runs the main menu: scene buttons call the registered operations, and start reopens the panel
// held in CurrentMenu. Panel operations only flip open flags, and some also move CurrentMenu,
// which decides what the next ShowMenu closes. The sound and music buttons write only to the
// profile; update reads those values back every frame and applies them. Starting a mission goes
// from StartMission through a named invoke to LoadLevel, which raises the loading panel and keeps
// the background load in the static async2.
std::shared_ptr<SceneLoad> MenuManger::async2;

void MenuManger::Describe(TypeBuilder<MenuManger>& t) {
  t.field("Menus", &MenuManger::Menus)
      .field("Loading", &MenuManger::Loading)
      .field("CurrentMenu", &MenuManger::CurrentMenu)
      .field("SoundImage", &MenuManger::SoundImage)
      .field("MusicImg", &MenuManger::MusicImg)
      .field("PreviousMenu", &MenuManger::PreviousMenu)
      .field("Store", &MenuManger::Store)
      .field("TextureForPost", &MenuManger::TextureForPost)
      .operation("ShowMenu", &MenuManger::ShowMenu)
      .operation("Showothermenu", &MenuManger::Showothermenu)
      .operation("othermenuopen", &MenuManger::othermenuopen)
      .operation("OtherMenu", &MenuManger::OtherMenu)
      .operation("LoadMenubyIndex", &MenuManger::LoadMenubyIndex)
      .operation("StartMission", &MenuManger::StartMission)
      .operation("LoadLevel", &MenuManger::LoadLevel)
      .operation("WeaponStore", &MenuManger::WeaponStore)
      .operation("Load_Level1", &MenuManger::Load_Level1)
      .operation("Sound", &MenuManger::Sound)
      .operation("Music", &MenuManger::Music)
      .operation("Video_CallBack", &MenuManger::Video_CallBack)
      .operation("ClearSaveOk", &MenuManger::ClearSaveOk)
      .operation("Quit", &MenuManger::Quit)
      .operation("MoreApps", &MenuManger::MoreApps)
      .operation("Twitter", &MenuManger::Twitter)
      .operation("Facebook", &MenuManger::Facebook)
      .operation("HelpButton", &MenuManger::HelpButton);
}

void MenuManger::start() {
  // A mission left while paused still has the pause time scale.
  engine().time().timeScale = 1.0f;
  // Passing CurrentMenu to itself closes and reopens the same panel, so it ends up open; with none
  // set, nothing opens.
  ShowMenu(CurrentMenu.get());
}

void MenuManger::update() {
  // 0 means audible and 1 means muted. An absent key reads 0, so a fresh profile starts with sound
  // on; other values leave volume and icon as they were.
  const int vol = ProfileStore::ReadInt("vol");
  if (vol == 0) {
    if (Image* icon = SoundImage.get()) icon->color = {1, 1, 1, 1};
    AudioListener::volume = 1.0f;
  } else if (vol == 1) {
    if (Image* icon = SoundImage.get()) icon->color = {1, 1, 1, 0.4f};
    AudioListener::volume = 0.0f;
  }
  const int music = ProfileStore::ReadInt("Music");
  // Only the icon follows "Music" here; the listener volume depends on "vol" alone.
  if (Image* icon = MusicImg.get()) {
    if (music == 0) icon->color = {1, 1, 1, 1};
    if (music == 1) icon->color = {1, 1, 1, 0.4f};
  }
}

void MenuManger::ShowMenu(Menu* menu) {
  Menu* current = CurrentMenu.get();
  if (!current) return;
  // Closing comes before opening, so a call with the panel that is already current leaves it open,
  // not closed.
  current->setIsOpen(false);
  CurrentMenu = menu;
  if (menu) menu->setIsOpen(true);
}

// Unlike ShowMenu, leaves the old panel open beneath the new one while CurrentMenu moves on.
void MenuManger::Showothermenu(Menu* menu) {
  if (!CurrentMenu) return;
  CurrentMenu = menu;
  if (menu) menu->setIsOpen(true);
}

void MenuManger::othermenuopen(Menu* menu) {
  if (menu) menu->setIsOpen(true);
}

// Closes the panel, the counterpart of othermenuopen; neither touches CurrentMenu.
void MenuManger::OtherMenu(Menu* menu) {
  if (menu) menu->setIsOpen(false);
}

void MenuManger::LoadMenubyIndex(int index) {
  if (index < 0 || index >= static_cast<int>(Menus.size())) {
    Log::Write("LoadMenubyIndex: no panel " + std::to_string(index));
    return;
  }
  // One pass leaves just the chosen panel open: with four panels and index 2, panels 0, 1 and 3
  // close. Empty slots are skipped.
  for (int i = 0; i < static_cast<int>(Menus.size()); ++i)
    if (Menu* menu = Menus[static_cast<std::size_t>(i)].get()) menu->setIsOpen(i == index);
  if (index == 3) ClientIdeSystem::Control(ClientIde::Native, "101");
}

void MenuManger::StartMission() {
  invoke("LoadLevel", 0.0f);
  ClientIdeSystem::Control(ClientIde::Native, "102");
}

void MenuManger::LoadLevel() {
  if (Menu* loading = Loading.get()) loading->setIsOpen(true);
  // Missions start at build index 3, so mission 0 loads scene 3 and mission 2 loads scene 5. The
  // offset must match the one gamplaymanager::awake subtracts.
  async2 = SceneSystem::Of(engine()).loadSceneAsync(ProfileStore::ReadInt("MissionSelected") + 3);
}

void MenuManger::WeaponStore() {
  SceneSystem::Of(engine()).loadScene("WeaponStore");
  ClientIdeSystem::Control(ClientIde::Native, "102");
  ClientIdeSystem::Control(ClientIde::Interstitial, true);
}

void MenuManger::Load_Level1() { ClientIdeSystem::Control(ClientIde::Native, "102"); }

namespace {
// Swaps 0 and 1 and leaves any other stored value alone. An absent key counts as 0, so the first
// press stores 1.
void Toggle(const char* key) {
  const int value = ProfileStore::ReadInt(key);
  if (value == 1)
    ProfileStore::WriteInt(key, 0);
  else if (value == 0)
    ProfileStore::WriteInt(key, 1);
}
}  // namespace

void MenuManger::Sound() { Toggle("vol"); }

void MenuManger::Music() { Toggle("Music"); }

void MenuManger::Video_CallBack() { ProfileStore::AddInt("Cash", 1000); }

// Also drops "vol" and "Music", which then read 0, so the next update shows both icons at full
// strength and restores the volume.
void MenuManger::ClearSaveOk() { ProfileStore::ClearAll(); }

void MenuManger::Quit() { engine().device().quitRequested = true; }

}  // namespace cm
