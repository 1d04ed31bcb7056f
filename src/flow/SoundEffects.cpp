// Every clip plays over whatever the object's source is playing, so effects never cut each other off.
#include "flow/SoundEffects.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace cm {

// Plays the one-shot clips that other components request, all through playOnce and the AudioSource
// on the same object. Two of the sounds have a delayed follow-up, requested by method name, so
// those strings must change along with the methods.
void SoundEffects::Describe(TypeBuilder<SoundEffects>& t) {
  t.field("cashRegister", &SoundEffects::cashRegister)
      .field("dieSound", &SoundEffects::dieSound)
      .field("OriginalMusic", &SoundEffects::OriginalMusic)
      .field("emptyGun", &SoundEffects::emptyGun)
      .field("missionComplete", &SoundEffects::missionComplete)
      .field("missionFailed", &SoundEffects::missionFailed)
      .operation("TakeCash", &SoundEffects::TakeCash)
      .operation("DieSoundEffect", &SoundEffects::DieSoundEffect)
      .operation("StartPlayingOriginalMusic", &SoundEffects::StartPlayingOriginalMusic)
      .operation("EmptyGun", &SoundEffects::EmptyGun)
      .operation("PlayAgain", &SoundEffects::PlayAgain)
      .operation("MissionCompleteSound", &SoundEffects::MissionCompleteSound)
      .operation("MissionFailedSound", &SoundEffects::MissionFailedSound);
}

void SoundEffects::start() { emptyGunBool = true; }

void SoundEffects::playOnce(const AudioClip& clip) {
  // The source is looked up on each call; without one the request is silently dropped.
  if (AudioSource* source = object().getComponent<AudioSource>()) source->playOneShot(clip);
}

void SoundEffects::TakeCash() { playOnce(cashRegister); }

void SoundEffects::DieSoundEffect() {
  playOnce(dieSound);
  // The music clip follows three seconds after the death sound starts, whatever that clip's
  // length.
  invoke("StartPlayingOriginalMusic", 3.0f);
}

void SoundEffects::StartPlayingOriginalMusic() { playOnce(OriginalMusic); }

void SoundEffects::EmptyGun() {
  // Limits the click to one per three seconds: with calls at 0, 1 and 2 seconds only the first
  // sounds, and PlayAgain lifts the block at 3.
  if (!emptyGunBool) return;
  playOnce(emptyGun);
  emptyGunBool = false;
  invoke("PlayAgain", 3.0f);
}

void SoundEffects::PlayAgain() { emptyGunBool = true; }

void SoundEffects::MissionCompleteSound() {
  Log::Write("MissionCompleteSound");
  playOnce(missionComplete);
}

void SoundEffects::MissionFailedSound() {
  Log::Write("FailedSound");
  playOnce(missionFailed);
}

}  // namespace cm
