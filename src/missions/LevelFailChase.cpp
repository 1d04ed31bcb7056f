// In the follow mission the car is meant to get away, so arriving wins; in a chase it means escape.
#include "missions/LevelFailChase.h"

#include <string_view>

#include "flow/GameManager.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene_system.h"

namespace cm {

namespace {
constexpr std::string_view followScene = "Level13";
}  // namespace

void LevelFailChase::Describe(TypeBuilder<LevelFailChase>& t) {
  t.operation("EnterTagged", &LevelFailChase::EnterTagged);
}

void LevelFailChase::onTriggerEnter(Collider& other) { Enter(other.object()); }

void LevelFailChase::EnterTagged(const std::string& tag) {
  if (SceneObject* other = engine().findWithTag(tag)) Enter(*other);
}

void LevelFailChase::Enter(SceneObject& other) {
  if (!other.compareTag("OpponentCar")) return;
  // Raised on every arrival; the mission state pays once per scene load.
  if (SceneSystem::Of(engine()).activeName() == followScene)
    GameManager::LevelCleared = true;
  else
    GameManager::GameOver = true;
}

}  // namespace cm
