// One touch takes the pick-up: it is removed at the end of the frame, and a second contact in the same
// step gives nothing more.
#include "combat/PickPistol.h"

#include <string>
#include <string_view>

#include "combat/Weapons.h"
#include "flow/ProfileStore.h"
#include "missions/UpdateMapPoints.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/media/animator.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_system.h"

namespace cm {

namespace {
constexpr std::string_view routeScene = "Level4";  // the pick-up moves the route on
constexpr int magazinesPerPickUp = 2;
}  // namespace

void PickPistol::Describe(TypeBuilder<PickPistol>& t) {
  t.field("text", &PickPistol::text).operation("PickedUp", &PickPistol::PickedUp);
}

// Replaces whatever was assigned to the text field, even when no object has the tag.
void PickPistol::start() { text = engine().findWithTag("EscapeText"); }

void PickPistol::update() { Log::Write(std::to_string(ProfileStore::ReadInt(weapons[pistol].ownedKey))); }

void PickPistol::onCollisionEnter(const Collision& collision) {
  // The player's collider may sit on a child, so the tag is tested on the rigid body's object when
  // there is one.
  SceneObject* body = collision.rigidbody ? &collision.rigidbody->object() : collision.object;
  if (body && body->compareTag("Player")) PickedUp();
}

void PickPistol::PickedUp() {
  if (taken) return;
  taken = true;
  // Runs before the profile is touched and whether or not the pistol is owned; without a player or
  // its UpdateMapPoints, the pick-up still goes ahead.
  if (SceneSystem::Of(engine()).activeName() == routeScene)
    if (SceneObject* player = engine().findWithTag("Player"))
      if (auto* route = player->getComponent<UpdateMapPoints>()) route->UpdatePointsOnMap();

  SceneObject* notice = text.get();
  Animator* noticeAnimator = notice ? notice->getComponent<Animator>() : nullptr;
  const WeaponInfo& gun = weapons[pistol];
  if (ProfileStore::ReadInt(gun.ownedKey) != 0) {
    // Adds to the stored stock: 3 spare magazines become 5.
    ProfileStore::WriteInt(gun.magsKey, ProfileStore::ReadInt(gun.magsKey) + magazinesPerPickUp);
    if (notice) notice->setActive(true);
    if (noticeAnimator) noticeAnimator->setBool("DisplayText", true);
  } else {
    if (noticeAnimator) noticeAnimator->setBool("DisplayText", true);
    // Written only after the test above, so this touch counts as the first pistol and a later
    // pick-up takes the other branch.
    ProfileStore::WriteInt(gun.ownedKey, 1);
    // The first pistol brings the two magazines as well, on top of any already stored.
    ProfileStore::WriteInt(gun.magsKey, ProfileStore::ReadInt(gun.magsKey) + magazinesPerPickUp);
  }
  engine().destroy(object());
}

}  // namespace cm
