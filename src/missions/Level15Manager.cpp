// A player killed by the last explosion has lost: the clear waits on GameOver being down.
#include "missions/Level15Manager.h"

#include "flow/GameManager.h"

namespace cm {

void Level15Manager::Describe(TypeBuilder<Level15Manager>& t) {
  t.operation("IncrementCounter", &Level15Manager::IncrementCounter);
}

// Before any start of the scene, so no car can count into the last scene's tally.
void Level15Manager::awake() { counter = 0; }

void Level15Manager::IncrementCounter() {
  ++counter;
  if (counter >= carsToDestroy && !GameManager::GameOver) GameManager::LevelCleared = true;
}

}  // namespace cm
