// Only the player's car counts; walking into the person does nothing.
#include "missions/Kil1stLevel.h"

#include "missions/RunOverPerson.h"
#include "platform/core/scene_object.h"

namespace cm {

void Kil1stLevel::Describe(TypeBuilder<Kil1stLevel>& t) { t.field("ragd", &Kil1stLevel::ragd); }

void Kil1stLevel::onCollisionEnter(const Collision& collision) { Hit(runover::Hitter(collision)); }

void Kil1stLevel::Hit(SceneObject& other) {
  // Several contacts of one crash arrive in the same step.
  if (hit || !other.compareTag("Vehicle")) return;
  hit = true;
  runover::Fall(object(), ragd);
}

}  // namespace cm
