// Audio sources timed on the audio clock, and the record of what played.
#include "platform/media/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace cm {

// Playback is kept as start times, not counters: a source stores when its clip or one-shot began,
// and whether it still sounds and how far in it is come from comparing that with the clock now.
// AudioSystem holds the clock, moved on by processInput, and the event log; without that system
// sources use the engine's unscaled time and log nothing. Starts and stops pass through Record,
// which fills an AudioEvent for AudioSystem::record to store.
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
  // A view into the system's reused path buffer, so record has to copy it before pathOf runs
  // again.
  e.object = audio->pathOf(source.object());
  e.time = source.engine().time().time;
  e.unscaledTime = source.engine().time().unscaledTime;
  e.volume = volume;
  e.listenerVolume = AudioListener::EffectiveVolume();
  e.audible = !source.mute && e.listenerVolume > 0.0f && volume > 0.0f;
  audio->record(e);
}

bool Ended(const AudioSource::OneShot& s, double now) {
  return s.startedAt + static_cast<double>(s.length) <= now;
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
  // Keeping just the latest end lets isPlaying do one comparison: a 3 s shot fired at 10 ends at
  // 13, and a 0.5 s shot at 11 leaves 13 in place.
  oneShotsEndAt_ = std::max(oneShotsEndAt_, now + static_cast<double>(length));
  const auto ended =
      std::find_if(oneShots_.begin(), oneShots_.end(), [now](const OneShot& s) { return Ended(s, now); });
  OneShot& shot = ended != oneShots_.end() ? *ended : oneShots_.emplace_back();
  shot.clip.assign(oneShot.name);
  shot.startedAt = now;
  shot.length = length;
  shot.volumeScale = volumeScale;
  Record(*this, AudioEvent::Kind::OneShot, oneShot, volume * volumeScale);
}

void AudioSource::stop() {
  // Read before the fields are cleared, as isPlaying would answer false afterwards; a source that
  // had already run out logs no Stop.
  const bool wasPlaying = isPlaying();
  playing_ = false;
  oneShotsEndAt_ = -1.0;
  for (OneShot& shot : oneShots_) shot.length = -1.0f;  // ended whatever the clock says
  if (wasPlaying) Record(*this, AudioEvent::Kind::Stop, clip, volume);
}

bool AudioSource::isPlaying() const {
  const double now = clock();
  if (oneShotsEndAt_ > now) return true;
  if (!playing_ || clip.empty()) return false;
  // playing_ stays true after a clip runs out, so its end shows in this comparison; a loop goes on
  // until stopped.
  return loop || now - startedAt_ < static_cast<double>(clip.length);
}

float AudioSource::time() const {
  if (!playing_ || clip.empty() || !isPlaying()) return 0.0f;
  const double elapsed = clock() - startedAt_;
  // 9.5 s into a 4 s loop reads 1.5; a zero length would make fmod return NaN.
  if (loop && clip.length > 0.0f)
    return static_cast<float>(std::fmod(elapsed, static_cast<double>(clip.length)));
  return static_cast<float>(elapsed);
}

void AudioSource::onEnable() {
  if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSystem::processInput(Engine& engine) {
  // Holding the clock freezes elapsed time for its sources, so clips resume where they were.
  if (!AudioListener::pause) clock_ += static_cast<double>(engine.time().unscaledDeltaTime);
}

std::string_view AudioSystem::keep(std::string_view name) {
  // Set nodes do not move on insertion, so views returned earlier stay valid as names are added.
  auto it = names_.find(name);
  if (it == names_.end()) it = names_.emplace(name).first;
  return *it;
}

std::string_view AudioSystem::pathOf(const SceneObject& object) {
  path_.clear();
  object.appendPath(path_);
  return path_;
}

void AudioSystem::record(const AudioEvent& event) {
  if (events_.capacity() < 2 * maxEvents) events_.reserve(2 * maxEvents);
  // At 20000 entries the older 10000 go and the new one makes 10001, so the shift is paid once per
  // 10000 records.
  if (events_.size() == 2 * maxEvents)
    events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(maxEvents));
  AudioEvent& kept = events_.emplace_back(event);
  kept.clip = keep(event.clip);
  kept.object = keep(event.object);
}

std::span<const AudioEvent> AudioSystem::events() const {
  const std::span<const AudioEvent> all(events_);
  return all.size() > maxEvents ? all.last(maxEvents) : all;
}

int AudioSystem::countPlays(std::string_view clip) const {
  const auto recent = events();
  return static_cast<int>(std::count_if(recent.begin(), recent.end(), [&](const AudioEvent& e) {
    return e.kind != AudioEvent::Kind::Stop && e.clip == clip;
  }));
}

}  // namespace cm
