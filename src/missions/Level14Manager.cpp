// The clear is checked before the zone in the same frame, so clearing the last target while stepping
// out still wins: the clear uses up the once-only flag.
#include "missions/Level14Manager.h"

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "combat/PlayerHealthbar.h"
#include "flow/GameManager.h"
#include "missions/MissionObjects.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace cm {

void Level14Manager::Describe(TypeBuilder<Level14Manager>& t) {
  t.field("mainCamera", &Level14Manager::mainCamera)
      .field("AnimatedCamera", &Level14Manager::AnimatedCamera)
      .field("canvas1", &Level14Manager::canvas1)
      .field("distancePoint", &Level14Manager::distancePoint)
      .field("healthBar", &Level14Manager::healthBar)
      .field("explosion", &Level14Manager::explosion)
      .operation("Restore", &Level14Manager::Restore);
}

// Lowered before any start of the scene, so an enemy that starts before this manager still counts.
void Level14Manager::awake() { startCounting = false; }

void Level14Manager::start() {
  SetShown(AnimatedCamera, true);
  SetCanvasShown(canvas1, false);
  invoke("Restore", introTime);
  player = engine().findWithTag("Player");
  oneTime = true;
  startShooting_ = false;
}

void Level14Manager::Restore() {
  SetShown(mainCamera, true);
  SetShown(AnimatedCamera, false);
  SetCanvasShown(canvas1, true);
  startShooting_ = true;
}

void Level14Manager::update() {
  SceneObject* p = player.get();
  if (!startShooting_ || !p || !startCounting) return;
  if (oneTime && !engine().findWithTag("Target")) {
    GameManager::LevelCleared = true;
    oneTime = false;
  }
  SceneObject* centre = distancePoint.get();
  if (!centre) return;
  distance = glm::distance(p->position(), centre->position());
  Log::Write(fmt::format("{}", distance));
  if (distance > zoneRadius && oneTime) {
    if (SceneObject* blast = engine().instantiate(explosion, p->position(), object().rotation()))
      engine().destroy(*blast, explosionLife);
    if (SceneObject* bar = healthBar.get())
      if (auto* health = bar->getComponent<PlayerHealthbar>()) {
        health->Health = 0.0f;
        health->DecreasingHealth();
      }
    oneTime = false;
  }
}

}  // namespace cm
