// The audio model: clips with a length, sources that play them, the global listener volume, and a
// per-engine record of everything played, since nothing is heard when running headless.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/engine_system.h"
#include "platform/core/fields.h"

namespace cm {

struct AudioClip {
  std::string name;     // empty: no clip
  float length = 0.0f;  // seconds
  [[nodiscard]] bool empty() const { return name.empty(); }
  static void DescribeRecord(FieldList<AudioClip>& f);
};

class AudioSource : public Component {
 public:
  static void Describe(TypeBuilder<AudioSource>& t);

  AudioClip clip;
  float volume = 1.0f;
  bool loop = false;
  bool playOnAwake = true;  // plays whenever the source becomes active and enabled
  bool mute = false;
  float spatialBlend = 0.0f;   // 0: heard the same everywhere, 1: fades with distance from the listener
  float minDistance = 1.0f;    // units; full volume within this distance of the listener
  float maxDistance = 500.0f;  // units; silent beyond

  // A one-shot still sounding, on the audio clock, for whoever turns the model into sound.
  struct OneShot {
    std::string clip;
    double startedAt = 0.0;
    float length = 0.0f;  // seconds
    float volumeScale = 1.0f;
  };

  // Starts the clip from its beginning; a clip already playing restarts.
  void play();
  // Plays a clip over whatever plays already; it does not replace the source's clip.
  void playOneShot(const AudioClip& oneShot, float volumeScale = 1.0f);
  void stop();
  // Clips play in real time: the time scale does not slow them; a paused listener holds them.
  [[nodiscard]] bool isPlaying() const;
  // Seconds into the source's own clip, or 0 when it is not playing.
  [[nodiscard]] float time() const;
  // What sounds now: the source's own clip since clipStartedAt(), and its one-shots.
  [[nodiscard]] bool clipPlaying() const { return playing_ && isPlaying() && !clip.empty(); }
  [[nodiscard]] double clipStartedAt() const { return startedAt_; }
  [[nodiscard]] std::span<const OneShot> oneShots() const { return oneShots_; }

  void onEnable() override;
  void onDisable() override;

 private:
  [[nodiscard]] double clock() const;
  bool playing_ = false;
  double startedAt_ = 0.0;
  double oneShotsEndAt_ = -1.0;
  // An ended one-shot's entry, name storage and all, serves the next one, so firing allocates nothing.
  std::vector<OneShot> oneShots_;
};

// One per scene, on the camera. Its settings are process-wide, as every scene shares one output.
class AudioListener : public Component {
 public:
  static void Describe(TypeBuilder<AudioListener>&) {}

  static inline float volume = 1.0f;  // 0 to 1
  static inline bool pause = false;

  [[nodiscard]] static float EffectiveVolume();
};

struct AudioEvent {
  enum class Kind { Play, OneShot, Stop };
  Kind kind = Kind::Play;
  // Both names are kept by the audio system for as long as it lives, so a play copies no string.
  std::string_view clip;
  std::string_view object;  // path of the source's object
  double time = 0.0;        // game seconds
  double unscaledTime = 0.0;
  float volume = 1.0f;          // the source's volume, times the one-shot scale
  float listenerVolume = 1.0f;  // global volume at that moment
  bool audible = true;          // neither muted nor silenced by the listener
};

// Keeps the audio clock and the record of plays. Sources work without it, but record nothing.
class AudioSystem : public EngineSystem {
 public:
  static constexpr std::size_t maxEvents = 10000;  // oldest dropped first on long runs

  void processInput(Engine& engine) override;

  // Real seconds during which the listener was not paused.
  [[nodiscard]] double clock() const { return clock_; }
  // Records a play; the event's names need not outlive the call.
  void record(const AudioEvent& event);
  // The path of a source's object, in storage the system reuses: valid until the next call.
  [[nodiscard]] std::string_view pathOf(const SceneObject& object);
  // The last maxEvents plays, oldest first; valid until the next record or clear.
  [[nodiscard]] std::span<const AudioEvent> events() const;
  [[nodiscard]] int countPlays(std::string_view clip) const;
  void clear() { events_.clear(); }

 private:
  [[nodiscard]] std::string_view keep(std::string_view name);

  double clock_ = 0.0;
  // Twice maxEvents, allocated at the first play: the oldest half moves out in one go when it fills.
  std::vector<AudioEvent> events_;
  std::set<std::string, std::less<>> names_;  // clip names and object paths, each once
  std::string path_;
};

}  // namespace cm
