// "Explode" expects a receiver, so a building without a shattering effect is named in the log.
#include "combat/ClickOrTapToExplode.h"

#include "platform/core/engine.h"

namespace cm {

void ClickOrTapToExplode::Describe(TypeBuilder<ClickOrTapToExplode>& t) {
  t.field("fireExplosion", &ClickOrTapToExplode::fireExplosion)
      .field("Fire", &ClickOrTapToExplode::Fire)
      .operation("CallExplosion", &ClickOrTapToExplode::CallExplosion);
}

void ClickOrTapToExplode::CallExplosion() {
  if (object().pendingRemoval()) return;
  if (SceneObject* effect = fireExplosion.get()) effect->setActive(true);
  if (SceneObject* fire = Fire.get()) fire->setActive(true);
  object().broadcastMessage("Explode", {}, /*requireReceiver=*/true);
  engine().destroy(object());
}

}  // namespace cm
