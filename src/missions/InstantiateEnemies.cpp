// The draw leaves out the last spawn point and the last template. A list too short for that must not
// draw from an empty range: one entry is used, and with none nothing spawns but the wave still counts
// its deaths and ends.
#include "missions/InstantiateEnemies.h"

#include <array>
#include <cstddef>
#include <string_view>

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/scene_system.h"

namespace cm {
namespace {

// Missions whose wave ending does not finish the level.
constexpr std::array<std::string_view, 1> wavesWithoutLevelEnd{"Level12"};

bool WaveEndsLevel(std::string_view scene) {
  for (std::string_view s : wavesWithoutLevelEnd)
    if (s == scene) return false;
  return true;
}

}  // namespace

void InstantiateEnemies::Describe(TypeBuilder<InstantiateEnemies>& t) {
  t.field("points", &InstantiateEnemies::points)
      .field("enemies", &InstantiateEnemies::enemies)
      .field("enemyInstantiation", &InstantiateEnemies::enemyInstantiation)
      .field("levelClear", &InstantiateEnemies::levelClear)
      .operation("InstantiateEnemy", &InstantiateEnemies::InstantiateEnemy);
}

int InstantiateEnemies::pick(std::size_t count) {
  if (count >= 2) return engine().random().range(0, static_cast<int>(count) - 1);
  return count == 1 ? 0 : -1;
}

void InstantiateEnemies::InstantiateEnemy() {
  if (!reportedShortList && (points.size() < 2 || enemies.size() < 2)) {
    Log::Write(
        fmt::format("InstantiateEnemies {}: {} spawn points and {} enemy templates, too few to leave "
                    "the last out",
                    object().path(), points.size(), enemies.size()));
    reportedShortList = true;
  }
  randomNumberPoints = pick(points.size());
  randomEnemies = pick(enemies.size());
  ++counterEnemies;
  if (counterEnemies <= enemyInstantiation) {
    if (randomNumberPoints < 0 || randomEnemies < 0) return;
    if (SceneObject* point = points[static_cast<std::size_t>(randomNumberPoints)].get())
      engine().instantiate(enemies[static_cast<std::size_t>(randomEnemies)], point->position(),
                           point->rotation());
    return;
  }
  Log::Write("ImHere");
  if (!WaveEndsLevel(SceneSystem::Of(engine()).activeName())) return;
  // The enemy that is dying still carries its tag, so one left means none is.
  if (engine().countWithTag("Target") == 1)
    if (SceneObject* cleared = levelClear.get()) cleared->setActive(true);
}

}  // namespace cm
