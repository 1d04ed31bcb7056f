// The mix: voices read from their clips with linear interpolation, scaled, summed and clamped.
#include "platform/media/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/media/audio.h"

namespace cm {

// GatherVoices copies the state of the scene's sources into plain Voice and Listener values, and
// Mix turns those into interleaved stereo without touching the engine. For each voice Mix takes
// one gain from VoiceGain, which uses DistanceGain for the spatial part, then reads the clip frame
// by frame through SampleAt. A Voice only points at its samples, so what the lookup returned must
// stay alive until Mix is done.
float DistanceGain(float distance, float minDistance, float maxDistance) {
  // The floor keeps near / distance meaningful when minDistance is 0. With 2, 10 and a distance of
  // 4, the fade is 6 / 8 and the gain 0.5 * 0.75 = 0.375.
  const float near = std::max(minDistance, 1e-3f);
  if (distance <= near) return 1.0f;
  if (distance >= maxDistance) return 0.0f;
  const float fade = (maxDistance - distance) / (maxDistance - near);
  return near / distance * fade;
}

float VoiceGain(const Voice& voice, const Listener& listener) {
  if (voice.mute || listener.pause) return 0.0f;
  const float blend = std::clamp(voice.spatialBlend, 0.0f, 1.0f);
  const float fall = blend > 0.0f ? DistanceGain(glm::distance(voice.position, listener.position),
                                                 voice.minDistance, voice.maxDistance)
                                  : 1.0f;
  // The blend mixes full volume with the fall-off: 0.5 with a fall of 0.2 gives 0.6. A source
  // volume above 1 is let through and left to Mix's final clamp.
  return std::max(0.0f, voice.volume) * std::clamp(listener.volume, 0.0f, 1.0f) *
         (1.0f - blend + blend * fall);
}

namespace {

// The clip's value `seconds` in, or nothing once a clip that does not loop has ended.
bool SampleAt(const ClipSamples& clip, double seconds, bool loop, float& out) {
  const std::size_t count = clip.samples.size();
  // Negative times must leave here, since the position is later cast to an unsigned index.
  if (count == 0 || clip.sampleRate <= 0 || seconds < 0.0) return false;
  double position = seconds * clip.sampleRate;
  if (loop) position = std::fmod(position, static_cast<double>(count));
  if (position >= static_cast<double>(count)) return false;
  const auto index = static_cast<std::size_t>(position);
  const auto fraction = static_cast<float>(position - static_cast<double>(index));
  // After the last sample a loop interpolates towards its first, and other clips towards silence.
  // Position 2.25 between 0.4 and 0.8 gives 0.5.
  const float next = index + 1 < count ? clip.samples[index + 1] : (loop ? clip.samples[0] : 0.0f);
  out = clip.samples[index] + (next - clip.samples[index]) * fraction;
  return true;
}

}  // namespace

void Mix(std::span<const Voice> voices, const Listener& listener, int sampleRate, std::span<float> stereo) {
  std::fill(stereo.begin(), stereo.end(), 0.0f);
  if (sampleRate <= 0 || listener.pause) return;
  const std::size_t frames = stereo.size() / 2;
  for (const Voice& voice : voices) {
    if (!voice.clip) continue;
    const float gain = VoiceGain(voice, listener);
    if (gain <= 0.0f) continue;
    for (std::size_t i = 0; i < frames; ++i) {
      float value = 0.0f;
      if (!SampleAt(*voice.clip, voice.offset + static_cast<double>(i) / sampleRate, voice.loop, value)) {
        if (voice.loop) continue;  // a negative offset: the voice starts later in the buffer
        // At a time of 0 or later the clip has ended and no further frame can sound; before 0 it
        // has yet to start.
        if (voice.offset + static_cast<double>(i) / sampleRate >= 0.0) break;
        continue;
      }
      stereo[2 * i] += value * gain;
      stereo[2 * i + 1] += value * gain;
    }
  }
  // Clamped after the whole sum, so voices can cancel: 0.8 + 0.6 - 0.5 stays 0.9.
  for (float& s : stereo) s = std::clamp(s, -1.0f, 1.0f);
}

void GatherVoices(Engine& engine, const ClipLookup& lookup, double ahead, std::vector<Voice>& voices,
                  Listener& listener) {
  voices.clear();
  const auto* audio = engine.system<AudioSystem>();
  // The same choice of clock as AudioSource::clock, because the start times subtracted below were
  // taken from it.
  const double now = audio ? audio->clock() : engine.time().unscaledTime;
  listener = Listener{};
  listener.volume = AudioListener::volume;
  listener.pause = AudioListener::pause;
  if (const auto* heard =
          engine.findObjectOfType<AudioListener>([](const AudioListener& l) { return l.enabled(); }))
    listener.position = heard->object().position();
  // A predicate that never matches walks every source without building a list.
  (void)engine.findObjectOfType<AudioSource>([&](const AudioSource& source) {
    if (!source.enabled()) return false;
    Voice voice;
    voice.mute = source.mute;
    voice.position = source.object().position();
    voice.spatialBlend = source.spatialBlend;
    voice.minDistance = source.minDistance;
    voice.maxDistance = source.maxDistance;
    if (source.clipPlaying()) {
      voice.clip = lookup(source.clip.name);
      voice.offset = now + ahead - source.clipStartedAt();
      voice.volume = source.volume;
      voice.loop = source.loop;
      if (voice.clip) voices.push_back(voice);
    }
    for (const AudioSource::OneShot& shot : source.oneShots()) {
      // Skips finished entries kept for reuse, including those stop() marked with a negative
      // length.
      if (shot.startedAt + static_cast<double>(shot.length) <= now) continue;
      voice.clip = lookup(shot.clip);
      voice.offset = now + ahead - shot.startedAt;
      voice.volume = source.volume * shot.volumeScale;
      // The same Voice is reused after the source's own clip, which may have left loop set.
      voice.loop = false;
      if (voice.clip) voices.push_back(voice);
    }
    return false;
  });
}

}  // namespace cm
