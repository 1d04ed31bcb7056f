// A blown barrel is retagged "Remove" so shots stop treating it as a barrel; the set is complete at
// the third, and each barrel still standing then removes itself.
#include "combat/DestroyingBuilding.h"

#include "combat/ClickOrTapToExplode.h"
#include "missions/MissionObjects.h"
#include "missions/UpdateMapPoints.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace cm {

namespace {
// Compared with >= against the count shared by the whole set, so it is the number of barrels that
// must be shot, not the number placed.
constexpr int barrelsToBlow = 3;
constexpr glm::vec3 shotAbovePlayer{0.0f, 10.0f, 0.0f};
}  // namespace

void DestroyingBuilding::Describe(TypeBuilder<DestroyingBuilding>& t) {
  t.field("blast", &DestroyingBuilding::blast)
      .field("thisArrow", &DestroyingBuilding::thisArrow)
      .field("buildingHealthImage", &DestroyingBuilding::buildingHealthImage)
      .field("buildingDestroyed", &DestroyingBuilding::buildingDestroyed)
      .field("mainCamera", &DestroyingBuilding::mainCamera)
      .field("canvas1", &DestroyingBuilding::canvas1)
      .field("canvas2", &DestroyingBuilding::canvas2)
      .field("animatedCamera", &DestroyingBuilding::animatedCamera)
      .field("buildingActive", &DestroyingBuilding::buildingActive)
      .operation("DestroyBarrels", &DestroyingBuilding::DestroyBarrels);
}

// Arms this barrel: until this has run oneTime is false and DestroyBarrels ignores shots. The
// player is looked up here once and kept for blowBuilding.
void DestroyingBuilding::start() {
  SetShown(buildingHealthImage, false);
  SetShown(blast, false);
  SetShown(buildingDestroyed, false);
  player = engine().findWithTag("Player");
  oneTime = true;
  counter = 0;
}

void DestroyingBuilding::update() {
  // The count is shared, so once it reaches three each barrel sees it in its own update and goes,
  // shot or not.
  if (counter >= barrelsToBlow) engine().destroy(object());
}

void DestroyingBuilding::DestroyBarrels() {
  // A barrel counts once, however many shots reach it; without this, three shots on one barrel
  // would complete the set.
  if (!oneTime) return;
  SetShown(blast, true);
  SetShown(thisArrow, false);
  ++counter;
  // Tested after the increment: with two barrels already blown, this shot makes the count 3 and
  // sets off the building.
  if (counter >= barrelsToBlow) blowBuilding();
  object().setTag("Remove");
  oneTime = false;
}

void DestroyingBuilding::blowBuilding() {
  SetShown(mainCamera, false);
  SceneObject* body = player.get();
  if (UpdateMapPoints* map = body ? body->getComponent<UpdateMapPoints>() : nullptr) map->UpdatePointsOnMap();
  SetCanvasShown(canvas2, false);
  SetCanvasShown(canvas1, false);
  // The shot camera starts ten units above the player with the player's rotation: a player at (5,
  // 0, 5) gives (5, 10, 5). Without a player neither the map update nor this camera happens, but
  // the explosion is still tried.
  if (body) engine().instantiate(animatedCamera, body->position() + shotAbovePlayer, body->rotation());
  SceneObject* building = buildingActive.get();
  ClickOrTapToExplode* explosion = building ? building->getComponent<ClickOrTapToExplode>() : nullptr;
  if (explosion)
    explosion->CallExplosion();
  else
    Log::Write("DestroyingBuilding: no building with ClickOrTapToExplode to blow up");
}

}  // namespace cm
