// A visit unlocks the missions up to the third; progress already beyond that is left as it is.
#include "shop/WeaponShop.h"

#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene_system.h"

namespace cm {
namespace {
constexpr const char* storeScene = "WeaponStore";
constexpr int unlockedByAVisit = 2;
}  // namespace

void WeaponShop::Describe(TypeBuilder<WeaponShop>&) {}

void WeaponShop::start() { oneTime = true; }

void WeaponShop::onTriggerStay(Collider& other) {
  if (!started()) return;
  Stay(other.object());
}

void WeaponShop::Stay(SceneObject& other) {
  if (!other.compareTag("Player") || !oneTime) return;
  if (ProfileStore::ReadInt("LevelsCleared") <= 1) ProfileStore::WriteInt("LevelsCleared", unlockedByAVisit);
  SceneSystem::Of(engine()).loadScene(storeScene);
  oneTime = false;
}

}  // namespace cm
