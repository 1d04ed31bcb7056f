// Clips from WAV files converted to the mixer's one channel of floats, and the queue kept topped up.
#include "window/sound_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <glm/gtc/constants.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/media/audio.h"

namespace cm {
namespace {

// Reads a WAV file into one channel at the output rate; false when SDL cannot read or convert it.
bool LoadWav(const std::string& path, ClipSamples& out) {
  SDL_AudioSpec wav;
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(path.c_str(), &wav, &data, &length)) return false;
  SDL_AudioCVT convert;
  const int built = SDL_BuildAudioCVT(&convert, wav.format, wav.channels, wav.freq, AUDIO_F32SYS, 1,
                                      SoundOutput::sampleRate);
  if (built < 0) {
    SDL_FreeWAV(data);
    return false;
  }
  std::vector<Uint8> work(static_cast<std::size_t>(length) *
                          static_cast<std::size_t>(std::max(1, convert.len_mult)));
  std::copy(data, data + length, work.begin());
  SDL_FreeWAV(data);
  convert.len = static_cast<int>(length);
  convert.buf = work.data();
  if (built > 0 && SDL_ConvertAudio(&convert) != 0) return false;
  const std::size_t bytes = built > 0 ? static_cast<std::size_t>(convert.len_cvt) : length;
  out.sampleRate = SoundOutput::sampleRate;
  out.samples.resize(bytes / sizeof(float));
  std::memcpy(out.samples.data(), work.data(), out.samples.size() * sizeof(float));
  // Resampling rings past full scale on sharp edges; the mixer expects -1 .. 1.
  for (float& s : out.samples) s = std::clamp(s, -1.0f, 1.0f);
  return true;
}

}  // namespace

bool SoundOutput::open(const std::string& audioDirectory) {
  directory_ = audioDirectory;
  // A quiet 880 Hz blip of a tenth of a second, for clips that ship no file.
  beep_.sampleRate = sampleRate;
  beep_.samples.resize(sampleRate / 10);
  for (std::size_t i = 0; i < beep_.samples.size(); ++i) {
    const float t = static_cast<float>(i) / sampleRate;
    const float fade = 1.0f - static_cast<float>(i) / static_cast<float>(beep_.samples.size());
    beep_.samples[i] = 0.2f * fade * std::sin(glm::two_pi<float>() * 880.0f * t);
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Write(std::string("Sound: no audio (") + SDL_GetError() + "); the game plays silently");
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    Log::Write(std::string("Sound: no audio device (") + SDL_GetError() + "); the game plays silently");
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  Log::Write(std::string("Sound: playing through SDL's \"") + SDL_GetCurrentAudioDriver() + "\" driver");
  return true;
}

SoundOutput::~SoundOutput() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

const ClipSamples* SoundOutput::clip(std::string_view name) {
  if (auto it = clips_.find(name); it != clips_.end()) return &it->second;
  ClipSamples loaded;
  const std::string path = directory_ + "/" + std::string(name) + ".wav";
  if (!std::filesystem::is_regular_file(path) || !LoadWav(path, loaded)) {
    Log::Write("Sound: no clip file for \"" + std::string(name) + "\"; it beeps");
    loaded = beep_;
  }
  return &clips_.emplace(std::string(name), std::move(loaded)).first->second;
}

void SoundOutput::afterFrame(Engine& engine) {
  if (device_ == 0) return;
  const auto* audio = engine.system<AudioSystem>();
  const double now = audio ? audio->clock() : engine.time().unscaledTime;
  // After a stall the queue has run dry: start again from now rather than play the past. A run faster
  // than real time (a scenario's fixed frames) would grow the queue without end: drop it instead.
  const Uint32 queued = SDL_GetQueuedAudioSize(device_);
  if (queued > static_cast<Uint32>(4 * queueSeconds * sampleRate * 2 * sizeof(float))) {
    SDL_ClearQueuedAudio(device_);
    mixedUntil_ = now;
  }
  if (mixedUntil_ < now || queued == 0) mixedUntil_ = now;
  const auto frames = static_cast<std::size_t>((now + queueSeconds - mixedUntil_) * sampleRate);
  if (frames == 0) return;
  Listener listener;
  GatherVoices(
      engine, [this](std::string_view name) { return clip(name); }, mixedUntil_ - now, voices_, listener);
  buffer_.resize(2 * frames);
  Mix(voices_, listener, sampleRate, buffer_);
  SDL_QueueAudio(device_, buffer_.data(), static_cast<Uint32>(buffer_.size() * sizeof(float)));
  mixedUntil_ += static_cast<double>(frames) / sampleRate;
}

}  // namespace cm
