// Bullets deal no damage: the aim ray has already decided the shot.
#include "combat/DestroyBullet.h"

#include "platform/core/engine.h"

namespace cm {

void DestroyBullet::start() { engine().destroy(object(), lifetime); }

void DestroyBullet::onCollisionEnter(const Collision&) { engine().destroy(object()); }

}  // namespace cm
