// Leaving a mission always goes through the loading overlay and a one-second wait, so the overlay is up
// before the background load starts.
#include "flow/gamplaymanager.h"

#include "flow/GameManager.h"
#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/media/audio.h"
#include "platform/scene/scene_system.h"
#include "publisher/ClientIde.h"
#include "publisher/ClientIdeSystem.h"

namespace cm {

// Drives the panels inside a mission and the ways out of it. On waking it stores the mission's
// texts in the profile, and start then resets the load handle, the leaving flag, the overlay and
// the time scale. Replay, Next and Mainmenu each clear the shared pause and cleared flags, raise
// the loading overlay, set leaving_ and invoke their loader by name a second later. Resume is the
// one panel button that stays in the scene.
std::shared_ptr<SceneLoad> gamplaymanager::async1;

namespace {
constexpr const char* moreAppsPage = "store:developer";

// Raises the volume only if the player has sound on; with "vol" at 1 the listener is left as it
// is.
void Unmute() {
  if (ProfileStore::ReadInt("vol") == 0) AudioListener::volume = 1.0f;
}
}  // namespace

void MissionText::DescribeRecord(FieldList<MissionText>& f) {
  f.field("LevelName", &MissionText::LevelName).field("MissionObjective", &MissionText::MissionObjective);
}

void gamplaymanager::Describe(TypeBuilder<gamplaymanager>& t) {
  t.field("CurrentMenu", &gamplaymanager::CurrentMenu)
      .field("gamplaymenu", &gamplaymanager::gamplaymenu)
      .field("loadingmenu", &gamplaymanager::loadingmenu)
      .field("canvasMain", &gamplaymanager::canvasMain)
      .field("missionTexts", &gamplaymanager::missionTexts)
      .operation("Replay", &gamplaymanager::Replay)
      .operation("Resume", &gamplaymanager::Resume)
      .operation("Next", &gamplaymanager::Next)
      .operation("Mainmenu", &gamplaymanager::Mainmenu)
      .operation("loadlevel", &gamplaymanager::loadlevel)
      .operation("loadnextlevel", &gamplaymanager::loadnextlevel)
      .operation("levelMenu", &gamplaymanager::levelMenu)
      .operation("ShowMenu", &gamplaymanager::ShowMenu)
      .operation("Showothermenu", &gamplaymanager::Showothermenu)
      .operation("OtherMenuopen", &gamplaymanager::OtherMenuopen)
      .operation("OtherMenu", &gamplaymanager::OtherMenu)
      .operation("MoreApps", &gamplaymanager::MoreApps);
}

// Before any start, where the HUD's readouts take them.
void gamplaymanager::awake() {
  // Mission k sits at build index k + 3.
  const int mission = SceneSystem::Of(engine()).activeIndex() - 3;
  // Build index 5 gives mission 2 and stores missionTexts[2]. Index 1 gives -2 and returns, as
  // does a mission past the end of the list, leaving the stored texts unchanged.
  if (mission < 0 || mission >= static_cast<int>(missionTexts.size())) return;
  const MissionText& text = missionTexts[static_cast<std::size_t>(mission)];
  ProfileStore::WriteString("LevelName", text.LevelName);
  ProfileStore::WriteString("LevelObjective", text.MissionObjective);
}

void gamplaymanager::start() {
  // The handle is static and outlives the scene, so the load that brought the player here would
  // otherwise still appear as the current one.
  async1 = nullptr;
  leaving_ = false;
  if (Menu* loading = loadingmenu.get()) loading->setIsOpen(false);
  engine().time().timeScale = 1.0f;
  ShowMenu(CurrentMenu.get());
}

// Makes the HUD visible and lets it take input again; without a canvas or a CanvasGroup on it,
// nothing happens.
void gamplaymanager::showHud() {
  if (SceneObject* canvas = canvasMain.get())
    if (CanvasGroup* group = canvas->getComponent<CanvasGroup>()) {
      group->alpha = 1.0f;
      group->interactable = true;
      group->blocksRaycasts = true;
    }
}

void gamplaymanager::closeAndShowLoading(Menu* current_menu) {
  OtherMenuopen(loadingmenu.get());
  OtherMenu(current_menu);
}

void gamplaymanager::Replay(Menu* current_menu) {
  // These flags are static, so a reload would not reset them by itself; they are cleared before
  // leaving.
  GameManager::GamePaused = false;
  GameManager::LevelCleared = false;
  OtherMenuopen(loadingmenu.get());
  showHud();
  OtherMenu(current_menu);
  Unmute();
  engine().time().timeScale = 1.0f;
  leaving_ = true;
  invoke("loadlevel", 1.0f);
}

// Puts the HUD and gameplay panel back before closing the caller's panel and letting time run. It
// leaves LevelCleared and leaving_ alone, since the mission goes on.
void gamplaymanager::Resume(Menu* current_menu) {
  showHud();
  OtherMenuopen(gamplaymenu.get());
  OtherMenu(current_menu);
  Unmute();
  GameManager::GamePaused = false;
  GameManager::PauseOnce = true;
  engine().time().timeScale = 1.0f;
}

void gamplaymanager::Next(Menu* current_menu) {
  ClientIdeSystem::Control(ClientIde::Native, "102");
  GameManager::GamePaused = false;
  GameManager::LevelCleared = false;
  engine().time().timeScale = 1.0f;
  closeAndShowLoading(current_menu);
  Unmute();
  leaving_ = true;
  invoke("loadnextlevel", 1.0f);
}

// Follows the same path as Next but does not call Unmute, so the listener volume stays as it was.
void gamplaymanager::Mainmenu(Menu* current_menu) {
  ClientIdeSystem::Control(ClientIde::Native, "102");
  GameManager::GamePaused = false;
  GameManager::LevelCleared = false;
  engine().time().timeScale = 1.0f;
  closeAndShowLoading(current_menu);
  leaving_ = true;
  invoke("levelMenu", 1.0f);
}

void gamplaymanager::loadlevel() {
  SceneSystem& scenes = SceneSystem::Of(engine());
  // Loading the active index again is what restarts the mission.
  async1 = scenes.loadSceneAsync(scenes.activeIndex());
}

void gamplaymanager::loadnextlevel() {
  SceneSystem& scenes = SceneSystem::Of(engine());
  // Missions sit at consecutive build indices: from mission 2 at index 5 this loads index 6, where
  // awake picks missionTexts[3].
  async1 = scenes.loadSceneAsync(scenes.activeIndex() + 1);
}

void gamplaymanager::levelMenu() {
  Log::Write("LevelMenu");
  // Found by name, so it does not depend on the current mission's index.
  async1 = SceneSystem::Of(engine()).loadSceneAsync("Menu");
}

void gamplaymanager::ShowMenu(Menu* menu) {
  Menu* current = CurrentMenu.get();
  if (!current) return;
  // Close first, then open, so passing the current panel leaves it open. A null menu just closes
  // the panel and empties CurrentMenu.
  current->setIsOpen(false);
  CurrentMenu = menu;
  if (menu) menu->setIsOpen(true);
}

// Changes which panel counts as current without closing the previous one; does nothing if none is
// current.
void gamplaymanager::Showothermenu(Menu* menu) {
  if (!CurrentMenu) return;
  CurrentMenu = menu;
  if (menu) menu->setIsOpen(true);
}

void gamplaymanager::OtherMenuopen(Menu* menu) {
  if (menu) menu->setIsOpen(true);
}

void gamplaymanager::OtherMenu(Menu* menu) {
  if (menu) menu->setIsOpen(false);
}

// Only adds the page to the device's list; nothing is opened here.
void gamplaymanager::MoreApps() { engine().device().openedPages.push_back(moreAppsPage); }

}  // namespace cm
