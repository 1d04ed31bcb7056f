// The window's sound: clips loaded from assets/audio, the engine's mixer fed each frame and queued on an
// SDL audio device from the main thread, a little ahead of the audio clock.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <SDL.h>

#include "platform/media/audio_mixer.h"

namespace cm {

class Engine;

class SoundOutput {
 public:
  static constexpr int sampleRate = 48000;
  static constexpr double queueSeconds = 0.08;  // how far ahead the mix runs; longer hides slow frames

  // Opens the default device; without one the game plays on silently (one log line).
  bool open(const std::string& audioDirectory);
  ~SoundOutput();
  SoundOutput() = default;
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Mixes what sounds now and tops the device's queue up to queueSeconds.
  void afterFrame(Engine& engine);

  // A clip's samples: its WAV file, else a short beep so an unknown clip is still heard.
  const ClipSamples* clip(std::string_view name);

 private:
  SDL_AudioDeviceID device_ = 0;
  std::string directory_;
  std::map<std::string, ClipSamples, std::less<>> clips_;
  ClipSamples beep_;
  std::vector<Voice> voices_;
  std::vector<float> buffer_;
  double mixedUntil_ = -1.0;  // audio clock seconds the queue reaches
};

}  // namespace cm
