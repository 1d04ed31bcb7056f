// Game over outranks level cleared, which outranks the pause: a cleared flag raised together with game
// over is never consumed, so a lost mission pays nothing.
#include "flow/GameManager.h"

#include "flow/ProfileStore.h"
#include "flow/SoundEffects.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/media/audio.h"
#include "platform/scene/scene_system.h"
#include "publisher/ClientIde.h"
#include "publisher/ClientIdeSystem.h"

namespace cm {

// Turns the static mission flags into panels, profile writes and host messages, with at most one
// sequence run per frame. start() resets the flags and the stored requests, update() picks the
// sequence, and the sequences share openPanel() and hideHud(). The once-guards keep the game-over
// work, the payout and the ad choice from repeating while a flag stays up or is raised again.
void GameManager::Describe(TypeBuilder<GameManager>& t) {
  t.field("Levelclear_menu", &GameManager::Levelclear_menu)
      .field("Pause_Menu", &GameManager::Pause_Menu)
      .field("GameOver_Menu", &GameManager::GameOver_Menu)
      .field("gameplaymenu", &GameManager::gameplaymenu)
      .field("Manager", &GameManager::Manager)
      .field("canvasMain", &GameManager::canvasMain)
      .operation("gamepause", &GameManager::gamepause)
      .operation("High_Quality", &GameManager::High_Quality)
      .operation("Med_Quality", &GameManager::Med_Quality)
      .operation("Low_Quality", &GameManager::Low_Quality)
      .operation("Load", &GameManager::Load);
}

// The flags are static, so without this reset a mission would begin with the outcome of the
// previous one. The guards are re-armed here and nowhere else in this class.
void GameManager::start() {
  engine().time().timeScale = 1.0f;
  GameOver = false;
  LevelCleared = false;
  LevelWon = false;
  GamePaused = false;
  for (const char* key : {"adss_pause", "adss_clear", "adss_gameover", "ShowAdmobInterstitial", "Load"})
    ProfileStore::WriteInt(key, 0);
  LevelClearedOnce = true;
  GameOverOnce = true;
  PauseOnce = true;
  LevelCleared = false;
}

// Without a manager the mission counts as not being left, so pausing still works.
bool GameManager::leaving() const {
  gamplaymanager* manager = Manager.get();
  return manager && manager->leaving();
}

void GameManager::update() {
  // While the mission is being left the loading overlay is up and its wait counts game time: a pause
  // would stretch the wait by the pause time scale and open its panel under the overlay.
  const bool leavingMission = leaving();
  if (!leavingMission && engine().input().keyDown(BackKey)) {
    engine().time().timeScale = pausedTimeScale;
    GamePaused = true;
  }
  // The return also applies once the sequence has run, so the cleared and pause branches stay
  // blocked for as long as GameOver is up.
  if (GameOver) {
    if (GameOverOnce) gameOverSequence();
    return;
  }
  if (LevelCleared)
    levelClearedSequence();
  else if (GamePaused && !leavingMission)
    pauseSequence();
}

// The wanted panel goes to the manager first, then the gameplay menu. Without a manager neither
// call is made, yet the callers still carry out their other steps.
void GameManager::openPanel(const Ref<Menu>& panel) {
  if (gamplaymanager* manager = Manager.get()) {
    manager->OtherMenuopen(panel.get());
    manager->OtherMenu(gameplaymenu.get());
  }
}

// Works through the canvas group, so the canvas object itself stays active.
void GameManager::hideHud() {
  if (SceneObject* canvas = canvasMain.get())
    if (CanvasGroup* group = canvas->getComponent<CanvasGroup>()) group->setShown(false);
}

void GameManager::gameOverSequence() {
  openPanel(GameOver_Menu);
  Log::Write("Gameover");
  GameOverOnce = false;
  hideHud();
  if (SoundEffects* sounds = object().getComponent<SoundEffects>()) sounds->MissionCompleteSound();
  ProfileStore::WriteInt("adss_gameover", 1);
  ClientIdeSystem::Control(ClientIde::Native, "103");
}

void GameManager::levelClearedSequence() {
  Log::Write("LevelCleared");
  if (SceneObject* player = engine().findWithTag("Player"))
    if (SoundEffects* sounds = player->getComponent<SoundEffects>()) sounds->MissionCompleteSound();
  // Lowered on each pass, so one raise gives one sound and one host message, while
  // LevelClearedOnce limits the payout to the first raise.
  LevelCleared = false;
  LevelWon = true;
  if (LevelClearedOnce) {
    ProfileStore::AddInt("Cash", 200);
    // Mission k sits at build index k + 3, so this is the next mission's index.
    const int next = SceneSystem::Of(engine()).activeIndex() - 2;
    // Replaying an earlier mission must not lower the progress: at build index 5 next is 3, so a
    // stored 2 becomes 3 but a stored 6 stays.
    if (ProfileStore::ReadInt("LevelsCleared") < next) ProfileStore::WriteInt("LevelsCleared", next);
    ProfileStore::AddInt("LevelScore", 100);
    ProfileStore::WriteInt("adss_clear", 1);
    hideHud();
    engine().input().cursorVisible = true;
    engine().input().cursorLocked = false;
    openPanel(Levelclear_menu);
    // Written even when the progress was already further on, so the mission after this one becomes
    // the stored selection.
    ProfileStore::WriteInt("MissionSelected", next);
    LevelClearedOnce = false;
  }
  ClientIdeSystem::Control(ClientIde::Native, "103");
}

// Runs again on each frame while GamePaused is up, which reasserts the pointer, time scale and
// silence if something else changed them meanwhile.
void GameManager::pauseSequence() {
  engine().input().cursorVisible = true;
  engine().input().cursorLocked = false;
  openPanel(Pause_Menu);
  engine().time().timeScale = pausedTimeScale;
  AudioListener::volume = 0.0f;
  hideHud();
  // Without the guard every paused frame would draw again, and both request flags could end up
  // raised.
  if (PauseOnce) {
    Rand_Numbers = engine().random().range(0, 2);
    ProfileStore::WriteInt(Rand_Numbers == 1 ? "ShowAdmobInterstitial" : "adss_pause", 1);
    PauseOnce = false;
  }
}

// Only raises the flag and slows the clock; the panel follows from update(), where game over and
// level cleared still come first.
void GameManager::gamepause() {
  if (leaving()) return;
  engine().time().timeScale = pausedTimeScale;
  GamePaused = true;
  ClientIdeSystem::Control(ClientIde::Native, "101");
  ClientIdeSystem::Control(ClientIde::Native, "101", true);
}

void GameManager::High_Quality() { engine().device().qualityLevel = 2; }
void GameManager::Med_Quality() { engine().device().qualityLevel = 1; }
void GameManager::Low_Quality() { engine().device().qualityLevel = 0; }

// Only switches the busy indicator on; no scene load starts here.
void GameManager::Load() { engine().device().busyIndicator = true; }

}  // namespace cm
