// The mission state controller: acts on the process-wide mission flags once per frame.
#pragma once

#include "flow/Menu.h"
#include "flow/gamplaymanager.h"
#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class GameManager : public Component {
 public:
  GameManager() { wantTicks(TickUpdate); }
  static void Describe(TypeBuilder<GameManager>& t);

  // Raised by mission components; they survive scene loads until a controller's start clears them.
  static inline bool GameOver = false;
  static inline bool LevelCleared = false;
  // Up once a LevelCleared has been acted on, until the next mission starts: LevelCleared itself is
  // lowered then, and a cleared mission must not be lost afterwards.
  static inline bool LevelWon = false;
  static inline bool GamePaused = false;
  // The next pause picks an ad flag.
  static inline bool PauseOnce = false;

  // The pause time scale: game time nearly stops, but is never zero.
  static constexpr float pausedTimeScale = 1e-5f;
  static constexpr const char* BackKey = "Escape";

  Ref<Menu> Levelclear_menu;
  Ref<Menu> Pause_Menu;
  Ref<Menu> GameOver_Menu;
  Ref<Menu> gameplaymenu;
  Ref<gamplaymanager> Manager;
  Ref<SceneObject> canvasMain;

  void start() override;
  void update() override;

  void gamepause();
  void High_Quality();
  void Med_Quality();
  void Low_Quality();
  void Load();

 private:
  void gameOverSequence();
  void levelClearedSequence();
  void pauseSequence();
  void hideHud();
  void openPanel(const Ref<Menu>& panel);
  [[nodiscard]] bool leaving() const;

  bool LevelClearedOnce = true;
  bool GameOverOnce = true;
  int Rand_Numbers = 0;
};

}  // namespace cm
