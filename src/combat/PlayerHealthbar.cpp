// Death runs once per scene load; later hits only move the bar. The slow motion it sets stays until the
// next scene resets the time scale.
#include "combat/PlayerHealthbar.h"

#include "combat/pistolFirePolice.h"
#include "flow/GameManager.h"
#include "flow/SoundEffects.h"
#include "platform/media/audio.h"
#include "platform/core/engine.h"

namespace cm {

void PlayerHealthbar::Describe(TypeBuilder<PlayerHealthbar>& t) {
  t.field("Health", &PlayerHealthbar::Health)
      .field("DecreaseHealth", &PlayerHealthbar::DecreaseHealth)
      .field("playerRagd", &PlayerHealthbar::playerRagd)
      .operation("DecreasingHealth", &PlayerHealthbar::DecreasingHealth);
}

void PlayerHealthbar::start() {
  bar_ = object().getComponent<Image>();
  player = engine().findWithTag("Player");
  oneTime = true;
}

void PlayerHealthbar::DecreasingHealth() {
  Health -= DecreaseHealth;
  if (Image* bar = bar_.get()) bar->setFillAmount(Health / 100.0f);
  if (Health <= 0.0f && oneTime) die();
}

void PlayerHealthbar::die() {
  SceneObject* body = player.get();
  if (body) engine().instantiate(playerRagd, body->position(), body->rotation());
  engine().time().timeScale = 0.5f;
  if (SceneObject* camera = engine().findWithTag("MainCamera")) {
    if (AudioSource* music = camera->getComponent<AudioSource>()) music->stop();
    if (SoundEffects* sounds = camera->getComponent<SoundEffects>()) sounds->DieSoundEffect();
  }
  pistolFirePolice::startFiring = false;
  if (body) engine().destroy(*body);
  GameManager::GameOver = true;
  oneTime = false;
}

}  // namespace cm
