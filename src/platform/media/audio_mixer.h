// Turns what the audio model says sounds now into a stereo output buffer; plain arithmetic, so the mix is
// tested without a sound device and any front end can play it.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace cm {

class Engine;

// A clip's samples, one channel, -1 .. 1.
struct ClipSamples {
  std::vector<float> samples;
  int sampleRate = 48000;  // samples per second
  [[nodiscard]] double seconds() const {
    return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
  }
};

// One clip sounding on one source.
struct Voice {
  const ClipSamples* clip = nullptr;  // null: nothing to hear
  double offset = 0.0;                // seconds into the clip at the buffer's first frame
  float volume = 1.0f;                // the source's volume times a one-shot's scale
  bool loop = false;
  bool mute = false;
  glm::vec3 position{0.0f};
  float spatialBlend = 0.0f;  // 0 .. 1
  float minDistance = 1.0f;   // units
  float maxDistance = 500.0f;
};

struct Listener {
  glm::vec3 position{0.0f};
  float volume = 1.0f;  // 0 .. 1
  bool pause = false;
};

// 1 within minDistance, falling as minDistance / distance and faded to 0 at maxDistance, so a source
// walking out of range does not click off.
[[nodiscard]] float DistanceGain(float distance, float minDistance, float maxDistance);

// The gain a voice gets: its volume, the listener's volume and, by its spatial blend, the fall-off.
[[nodiscard]] float VoiceGain(const Voice& voice, const Listener& listener);

// Adds nothing but fills `stereo` (interleaved left, right) with the sum of the voices at `sampleRate`,
// each sample clamped to -1 .. 1. A paused listener gives silence.
void Mix(std::span<const Voice> voices, const Listener& listener, int sampleRate, std::span<float> stereo);

// Finds a clip's samples by name; null when there are none.
using ClipLookup = std::function<const ClipSamples*(std::string_view name)>;

// The voices of every enabled source in the scene, `ahead` seconds of the audio clock past now, and
// the listener (the first AudioListener, at the origin without one). `voices` is reused.
void GatherVoices(Engine& engine, const ClipLookup& lookup, double ahead, std::vector<Voice>& voices,
                  Listener& listener);

}  // namespace cm
