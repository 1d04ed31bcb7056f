// The player comes out of the fade facing the way the trigger faces, towards the escape.
#include "missions/LootingBank.h"

#include "missions/EncounterSteps.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"

namespace cm {

// Stages the robbery as one fade. Enter takes the first player to walk in, starts the fade and
// schedules Restore, which lifts it and swaps the scene over to the escape. start has to run
// first, because it finds the player and arms oneTime; an entry before that is ignored.
void LootingBank::Describe(TypeBuilder<LootingBank>& t) {
  t.field("blackImage", &LootingBank::blackImage)
      .field("lootingSound", &LootingBank::lootingSound)
      .field("previousPoint", &LootingBank::previousPoint)
      .field("nextPoint", &LootingBank::nextPoint)
      .field("nextLevelClear", &LootingBank::nextLevelClear)
      .field("bag", &LootingBank::bag)
      .operation("Restore", &LootingBank::Restore);
}

void LootingBank::start() {
  player = engine().findWithTag("Player");
  SetShown(previousPoint, true);
  SetShown(nextPoint, false);
  oneTime = true;
}

void LootingBank::onTriggerEnter(Collider& other) { Enter(other.object()); }

void LootingBank::Enter(SceneObject& other) {
  if (!oneTime || !other.compareTag("Player")) return;
  // Lowered before the wait, so stepping out and back in during the five seconds cannot schedule a
  // second Restore. Only start raises it again.
  oneTime = false;
  encounter::SetBool(blackImage, "Start", true);
  invoke("Restore", lootingTime);
}

void LootingBank::Restore() {
  encounter::SetBool(blackImage, "Start", false);
  if (SceneObject* p = player.get()) p->setRotation(object().rotation());
  encounter::HideTrigger(object());
  SetShown(nextPoint, true);
  encounter::PlayOnce(*this, lootingSound);
  SetShown(previousPoint, false);
  SetShown(nextLevelClear, true);
  SetShown(bag, true);
}

}  // namespace cm
