// Counts every frame rather than listening for deaths, so targets removed any way at all count.
#include "missions/ActiveLevel.h"

#include "platform/core/engine.h"

namespace cm {

void ActiveLevel::Describe(TypeBuilder<ActiveLevel>& t) {
  t.field("activeLevelClear", &ActiveLevel::activeLevelClear);
}

void ActiveLevel::start() {
  policeCount = engine().countWithTag("Target");
  oneTime = true;
}

void ActiveLevel::update() {
  policeCount = engine().countWithTag("Target");
  if (policeCount != 0 || !oneTime) return;
  oneTime = false;
  if (SceneObject* cleared = activeLevelClear.get()) cleared->setActive(true);
  engine().destroy(object());
}

}  // namespace cm
