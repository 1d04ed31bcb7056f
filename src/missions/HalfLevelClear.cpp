// The marker and its capsule go at once, so the car cannot arrive twice; the call follows later.
#include "missions/HalfLevelClear.h"

#include "missions/CallingPhone.h"
#include "missions/EncounterSteps.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/ui/ui.h"

namespace cm {

namespace {
// Does nothing if the object is gone or carries no Text, so either objective label may be left
// unset.
void SetLabel(const Ref<SceneObject>& label, const std::string& text) {
  if (SceneObject* o = label.get())
    if (Text* t = o->getComponent<Text>()) t->text = text;
}
}  // namespace

void HalfLevelClear::Describe(TypeBuilder<HalfLevelClear>& t) {
  t.field("nextObject", &HalfLevelClear::nextObject)
      .field("phoneCall", &HalfLevelClear::phoneCall)
      .field("updateMissionText", &HalfLevelClear::updateMissionText)
      .field("pauseMissionText", &HalfLevelClear::pauseMissionText)
      .field("enemy1", &HalfLevelClear::enemy1)
      .field("enemy2", &HalfLevelClear::enemy2)
      .field("enterText", &HalfLevelClear::enterText)
      .operation("PhoneCall", &HalfLevelClear::PhoneCall)
      .operation("EnemyMap", &HalfLevelClear::EnemyMap);
}

void HalfLevelClear::onTriggerEnter(Collider& other) { Enter(other.object()); }

// Accepts the first vehicle only, hides the marker, and leaves the call to PhoneCall 3 seconds
// later.
void HalfLevelClear::Enter(SceneObject& other) {
  if (!oneTime || !other.compareTag("Vehicle")) return;
  oneTime = false;
  encounter::HideTrigger(object());
  invoke("PhoneCall", callDelay);
}

// Rings the second call and opens the next part. A missing phoneCall is logged but does not hold
// the mission up: nextObject is shown either way.
void HalfLevelClear::PhoneCall() {
  SceneObject* caller = phoneCall.get();
  if (!caller) {
    Log::Write("HalfLevelClear: no phoneCall to ring");
  } else {
    // The phone's object is made active before CallingPhone2 is called on it further down.
    caller->setActive(true);
    Log::Write(caller->name());
  }
  SetShown(nextObject, true);
  if (caller)
    if (CallingPhone* phone = caller->getComponent<CallingPhone>()) phone->CallingPhone2();
}

// Registered as an operation, so it can be called by name. It writes the same new objective to the
// HUD and pause labels, which keeps the two in agreement.
void HalfLevelClear::EnemyMap() {
  SetShown(nextObject, true);
  SetLabel(updateMissionText, enterText);
  SetLabel(pauseMissionText, enterText);
}

}  // namespace cm
