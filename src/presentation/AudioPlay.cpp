// The one-shot sound operation.
#include "presentation/AudioPlay.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace cm {

// Plays the described clip once through the audio source looked up on its own object at each call;
// without one it logs the object's path instead.
void AudioPlay::Describe(TypeBuilder<AudioPlay>& t) {
  t.field("Audio_Clip", &AudioPlay::Audio_Clip).operation("Audio_Play", &AudioPlay::Audio_Play);
}

void AudioPlay::Audio_Play() {
  AudioSource* source = object().getComponent<AudioSource>();
  if (!source) {
    Log::Write("AudioPlay: no audio source on " + object().path());
    return;
  }
  source->playOneShot(Audio_Clip);
}

}  // namespace cm
