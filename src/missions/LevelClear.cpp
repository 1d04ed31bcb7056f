// Parking eases towards 1.2 and clears at 0.9, so it always gets there; progress stays when the vehicle
// drives out and resumes when it comes back.
#include "missions/LevelClear.h"

#include "platform/physics/collider.h"

#include <algorithm>

#include "flow/GameManager.h"
#include "platform/media/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"
#include "platform/scene/scene_system.h"

namespace cm {

// Clears the level while something stands in the trigger. Physics steps and StayTagged both end in
// Stay, where the tag decides: a player clears at once, a vehicle first has to fill parkingCount.
// Both routes share oneTime, so this component raises the clear once, though the parking bar goes
// on filling afterwards.
void LevelClear::Describe(TypeBuilder<LevelClear>& t) {
  t.field("parkingImage", &LevelClear::parkingImage)
      .field("boss", &LevelClear::boss)
      .field("girlFriendSound", &LevelClear::girlFriendSound)
      .operation("StayTagged", &LevelClear::StayTagged);
}

void LevelClear::onTriggerStay(Collider& other) {
  if (!started()) return;
  Stay(other.object());
}

void LevelClear::StayTagged(const std::string& tag) {
  if (SceneObject* other = engine().findWithTag(tag)) Stay(*other);
}

void LevelClear::Stay(SceneObject& other) {
  const std::string& scene = SceneSystem::Of(engine()).activeName();
  if (other.compareTag("Player")) {
    // Outside the oneTime guard, so the bool is set again on every step the player stays.
    if (scene == "Level9")
      if (SceneObject* b = boss.get())
        if (Animator* animator = b->getComponent<Animator>()) animator->setBool("Stand", true);
    if (oneTime) {
      GameManager::LevelCleared = true;
      oneTime = false;
    }
  } else if (other.compareTag("Vehicle")) {
    // The clamp keeps a long frame from carrying the count past 1.2.
    const float factor = std::clamp(engine().time().smoothDeltaTime, 0.0f, 1.0f);
    // Each step covers a fraction of what is left: with a factor of 0.02 the count goes 0, 0.024,
    // 0.04752, and passes 0.9 on the 69th step.
    parkingCount += (1.2f - parkingCount) * factor;
    if (SceneObject* bar = parkingImage.get())
      if (Image* image = bar->getComponent<Image>()) image->setFillAmount(parkingCount);
    if (parkingCount >= 0.9f && oneTime) {
      if (scene == "Level10")
        if (AudioSource* source = object().getComponent<AudioSource>()) source->playOneShot(girlFriendSound);
      GameManager::LevelCleared = true;
      Log::Write("LevelClear");
      oneTime = false;
    }
  }
}

}  // namespace cm
