// Audio sources timed on the audio clock, and the record of what played.
#include "platform/media/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace cm {

void AudioClip::DescribeRecord(FieldList<AudioClip>& f) {
  f.field("name", &AudioClip::name).field("length", &AudioClip::length);
}

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("mute", &AudioSource::mute)
      .field("spatialBlend", &AudioSource::spatialBlend)
      .field("minDistance", &AudioSource::minDistance)
      .field("maxDistance", &AudioSource::maxDistance)
      .operation("Play", &AudioSource::play)
      .operation("Stop", &AudioSource::stop);
}

float AudioListener::EffectiveVolume() { return pause ? 0.0f : std::clamp(volume, 0.0f, 1.0f); }

double AudioSource::clock() const {
  if (const auto* audio = engine().system<AudioSystem>()) return audio->clock();
  return engine().time().unscaledTime;
}

namespace {
void Record(const AudioSource& source, AudioEvent::Kind kind, const AudioClip& clip, float volume) {
  auto* audio = source.engine().system<AudioSystem>();
  if (!audio) return;
  AudioEvent e;
  e.kind = kind;
  e.clip = clip.name;
  e.object = source.object().path();
  e.time = source.engine().time().time;
  e.unscaledTime = source.engine().time().unscaledTime;
  e.volume = volume;
  e.listenerVolume = AudioListener::EffectiveVolume();
  e.audible = !source.mute && e.listenerVolume > 0.0f && volume > 0.0f;
  audio->record(std::move(e));
}
}  // namespace

void AudioSource::play() {
  if (clip.empty()) return;
  playing_ = true;
  startedAt_ = clock();
  Record(*this, AudioEvent::Kind::Play, clip, volume);
}

void AudioSource::playOneShot(const AudioClip& oneShot, float volumeScale) {
  if (oneShot.empty()) return;
  const double now = clock();
  const float length = std::max(0.0f, oneShot.length);
  oneShotsEndAt_ = std::max(oneShotsEndAt_, now + static_cast<double>(length));
  std::erase_if(oneShots_,
                [now](const OneShot& s) { return s.startedAt + static_cast<double>(s.length) <= now; });
  oneShots_.push_back({oneShot.name, now, length, volumeScale});
  Record(*this, AudioEvent::Kind::OneShot, oneShot, volume * volumeScale);
}

void AudioSource::stop() {
  const bool wasPlaying = isPlaying();
  playing_ = false;
  oneShotsEndAt_ = -1.0;
  oneShots_.clear();
  if (wasPlaying) Record(*this, AudioEvent::Kind::Stop, clip, volume);
}

bool AudioSource::isPlaying() const {
  const double now = clock();
  if (oneShotsEndAt_ > now) return true;
  if (!playing_ || clip.empty()) return false;
  return loop || now - startedAt_ < static_cast<double>(clip.length);
}

float AudioSource::time() const {
  if (!playing_ || clip.empty() || !isPlaying()) return 0.0f;
  const double elapsed = clock() - startedAt_;
  if (loop && clip.length > 0.0f)
    return static_cast<float>(std::fmod(elapsed, static_cast<double>(clip.length)));
  return static_cast<float>(elapsed);
}

void AudioSource::onEnable() {
  if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSystem::processInput(Engine& engine) {
  if (!AudioListener::pause) clock_ += static_cast<double>(engine.time().unscaledDeltaTime);
}

void AudioSystem::record(AudioEvent event) {
  events_.push_back(std::move(event));
  while (events_.size() > maxEvents) events_.pop_front();
}

int AudioSystem::countPlays(std::string_view clip) const {
  return static_cast<int>(std::count_if(events_.begin(), events_.end(), [&](const AudioEvent& e) {
    return e.kind != AudioEvent::Kind::Stop && e.clip == clip;
  }));
}

}  // namespace cm
