// A sound hub: other components ask it for the player's one-shot sounds.
#pragma once

#include "platform/media/audio.h"
#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class SoundEffects : public Component {
 public:
  static void Describe(TypeBuilder<SoundEffects>& t);

  AudioClip cashRegister;
  AudioClip dieSound;
  AudioClip OriginalMusic;
  AudioClip emptyGun;
  AudioClip missionComplete;
  AudioClip missionFailed;

  void start() override;

  void TakeCash();
  void DieSoundEffect();
  void StartPlayingOriginalMusic();
  void EmptyGun();
  void PlayAgain();
  void MissionCompleteSound();
  void MissionFailedSound();

 private:
  void playOnce(const AudioClip& clip);

  bool emptyGunBool = true;
};

}  // namespace cm
