// The tycoon pick-up pays 1000 and its notice says so: a notice that disagrees with the balance the
// player then sees reads as a fault.
#include "combat/CashPickUp.h"

#include <fmt/format.h>

#include "flow/ProfileStore.h"
#include "flow/SoundEffects.h"
#include "flow/TotalCash.h"
#include "missions/Level12Manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/media/animator.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui.h"

namespace cm {

namespace {
// Pays the player once for touching the cash, then removes it. The collision and trigger callbacks
// each reduce their hit to one object and pass it to Touch, which stores the payment before it
// updates the notice, the mission and the balance readout. The tag on the pick-up's own object
// picks the fixed or the drawn sum.
constexpr int leastStreetCash = 5;
constexpr int mostStreetCash = 9;
constexpr int tycoonCash = 1000;
constexpr float streetCashLifetime = 10.0f;
}  // namespace

void CashPickUp::Describe(TypeBuilder<CashPickUp>& t) {
  t.operation("DestroyCash", &CashPickUp::DestroyCash);
}

void CashPickUp::awake() {
  // The upper bound is exclusive, so the + 1 makes 9 a possible draw.
  randomCash = engine().random().range(leastStreetCash, mostStreetCash + 1);
  totalCash = engine().findWithTag("TotalCash");
  invoke("DestroyCash", streetCashLifetime);
}

void CashPickUp::DestroyCash() {
  // The timer is started for tycoon cash as well; testing the tag when it fires is what lets that
  // kind stay.
  if (!object().compareTag("TycoonCash")) engine().destroy(object());
}

void CashPickUp::onCollisionEnter(const Collision& collision) {
  Touch(collision.rigidbody ? collision.rigidbody->object() : *collision.object);
}

void CashPickUp::onTriggerEnter(Collider& other) {
  // The tag is tested on the object that holds the rigidbody, so a child collider of the player
  // still counts.
  Rigidbody* body = other.object().getComponentInParent<Rigidbody>();
  Touch(body ? body->object() : other.object());
}

void CashPickUp::Touch(SceneObject& other) {
  if (taken_ || !other.compareTag("Player")) return;
  taken_ = true;
  Log::Write(other.name());
  SceneObject* notice = engine().findWithTag("CashText");
  Text* label = notice ? notice->getComponent<Text>() : nullptr;
  const bool tycoon = object().compareTag("TycoonCash");
  // The notice prints this same value: a street draw of 7 stores 7 and shows "+7".
  const int paid = tycoon ? tycoonCash : randomCash;
  ProfileStore::AddInt("Cash", paid);
  if (label) label->text = fmt::format("+{}", paid);
  if (tycoon) {
    if (SceneObject* player = engine().findWithTag("Player"))
      if (Level12Manager* mission = player->getComponent<Level12Manager>()) mission->level12UpdatePoint();
    Log::Write("TyCoonCash");
  }
  if (SoundEffects* sounds = other.getComponent<SoundEffects>()) sounds->TakeCash();
  if (Animator* animator = notice ? notice->getComponent<Animator>() : nullptr)
    animator->setBool("Start", true);
  if (SceneObject* readout = totalCash.get())
    if (TotalCash* total = readout->getComponent<TotalCash>()) total->CashUpdate();
  engine().destroy(object());
}

}  // namespace cm
