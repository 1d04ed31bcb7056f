// Only the player's car counts, and only while she is not protected.
#include "missions/KillGirlFriend.h"

#include "missions/RunOverPerson.h"
#include "platform/core/scene_object.h"

namespace cm {

void KillGirlFriend::Describe(TypeBuilder<KillGirlFriend>& t) {
  t.field("ragdObject", &KillGirlFriend::ragdObject).field("donKill", &KillGirlFriend::donKill);
}

void KillGirlFriend::start() { donKill = false; }

void KillGirlFriend::onCollisionEnter(const Collision& collision) { Hit(runover::Hitter(collision)); }

void KillGirlFriend::Hit(SceneObject& other) {
  if (hit || donKill || !other.compareTag("Vehicle")) return;
  hit = true;
  runover::Fall(object(), ragdObject);
}

}  // namespace cm
