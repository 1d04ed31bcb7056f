// Audio sources: what the record keeps, how long clips play in real time, stopping and the listener.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/media/audio.h"
#include "support/alloc_counter.h"
#include "support/harness.h"

namespace cm {
namespace {

struct AudioTest : ::testing::Test {
  void SetUp() override { audio = engine.system<AudioSystem>(); }
  void TearDown() override {
    AudioListener::volume = 1.0f;
    AudioListener::pause = false;
  }
  void step(int frames) { world.frames(frames); }
  TestWorld world{{.frameTime = 0.02f}};
  Engine& engine = world.engine();
  AudioSystem* audio = nullptr;
};

TEST_F(AudioTest, PlaysAreRecordedAndLastTheirClipInRealTime) {
  world.loadText(R"({"objects":[{"name":"Player","children":[{"name":"Sfx","components":[
      {"type":"AudioSource","clip":{"name":"music","length":3},"loop":true},
      {"type":"AudioSource","playOnAwake":false,"volume":0.5,"clip":{"name":"cash","length":1}}]}]}]})",
                 "audio.json");
  auto sources = engine.find("Player/Sfx")->getComponents<AudioSource>();
  AudioSource& music = *sources[0];
  AudioSource& cash = *sources[1];
  ASSERT_EQ(audio->events().size(), 1u);  // the music started on load, the cash clip waits
  EXPECT_EQ(audio->events()[0].clip, "music");
  EXPECT_EQ(audio->events()[0].object, "Player/Sfx");

  step(5);
  engine.time().timeScale = 1e-5f;  // clips ignore the time scale
  AudioListener::volume = 0.0f;
  cash.play();
  const AudioEvent& played = audio->events().back();
  EXPECT_EQ(played.clip, "cash");
  EXPECT_FLOAT_EQ(played.volume, 0.5f);
  EXPECT_FALSE(played.audible);
  EXPECT_NEAR(played.unscaledTime, 0.1, 1e-6);
  step(45);
  EXPECT_TRUE(cash.isPlaying());
  EXPECT_NEAR(cash.time(), 0.9f, 1e-3f);
  step(6);
  EXPECT_FALSE(cash.isPlaying());
  EXPECT_TRUE(music.isPlaying());  // looping

  // A one-shot plays beside the clip without replacing it; stop ends both and is recorded.
  music.playOneShot({"shot", 2.0f}, 0.5f);
  EXPECT_EQ(music.clip.name, "music");
  EXPECT_EQ(audio->countPlays("shot"), 1);
  music.stop();
  EXPECT_FALSE(music.isPlaying());
  EXPECT_EQ(audio->events().back().kind, AudioEvent::Kind::Stop);
  cash.stop();  // not playing: nothing to record
  EXPECT_EQ(audio->events().back().clip, "music");
  EXPECT_EQ(audio->countPlays("music"), 1);
}

TEST_F(AudioTest, PausedListenerHoldsClipsAndDeactivationStopsThem) {
  auto& object = engine.createObject("Horn");
  auto& source = object.addComponent<AudioSource>();
  source.clip = {"horn", 0.5f};
  source.play();
  AudioListener::pause = true;
  step(50);
  EXPECT_TRUE(source.isPlaying());
  AudioListener::pause = false;
  step(10);
  EXPECT_TRUE(source.isPlaying());
  object.setActive(false);
  EXPECT_FALSE(source.isPlaying());
  EXPECT_EQ(audio->events().back().kind, AudioEvent::Kind::Stop);
}

// A shooter fires every frame and a second source now and then, the first is stopped now and then, and
// the record wraps round more than twice: every play is recorded with its own clip and object, the
// oldest give way, and past the first shots nothing is allocated, with names longer than a string keeps
// inline and one-shots still sounding when the next starts.
TEST_F(AudioTest, OneShotsFiredAgainAndAgainAreEachRecordedAndAllocateNothing) {
  SceneObject& gang = engine.createObject("GangLieutenantSquad");
  SceneObject& gun = engine.createObject("PistolWithSilencer");
  gun.setParent(&gang, false);
  AudioSource& pistol = gun.addComponent<AudioSource>();
  AudioSource& radio = gang.addComponent<AudioSource>();
  radio.playOnAwake = pistol.playOnAwake = false;
  const AudioClip shot{"pistol_fire_police_far", 0.05f};  // sounds over two more frames
  const AudioClip call{"radio_call_for_backup", 1.0f};
  enum Heard : char { Shot, Call, Stop };
  std::vector<char> expected;
  constexpr int frames = static_cast<int>(AudioSystem::maxEvents) * 2 + 510;  // ends past a stop
  expected.reserve(3 * frames);
  auto frame = [&](int i) {
    pistol.playOneShot(shot);
    expected.push_back(Shot);
    if (i % 3 == 0) {
      radio.playOneShot(call, 0.5f);
      expected.push_back(Call);
    }
    if (i % 50 == 49) {
      pistol.stop();
      expected.push_back(Stop);
    }
    step(1);
  };
  for (int i = 0; i < 100; ++i) frame(i);
  const long before = alloc::AllocationCount();
  for (int i = 100; i < frames; ++i) frame(i);
  EXPECT_EQ(alloc::AllocationCount() - before, 0);

  const auto events = audio->events();
  ASSERT_EQ(events.size(), AudioSystem::maxEvents);
  const std::size_t first = expected.size() - events.size();
  for (std::size_t i = 0; i < events.size(); ++i) {
    const AudioEvent& e = events[i];
    const char heard = expected[first + i];
    SCOPED_TRACE(i);
    ASSERT_EQ(e.kind, heard == Stop ? AudioEvent::Kind::Stop : AudioEvent::Kind::OneShot);
    ASSERT_EQ(e.object, heard == Call ? "GangLieutenantSquad" : "GangLieutenantSquad/PistolWithSilencer");
    if (heard != Stop) {
      ASSERT_EQ(e.clip, heard == Shot ? shot.name : call.name);
    }
    if (i > 0) {
      ASSERT_GE(e.unscaledTime, events[i - 1].unscaledTime);
    }
  }
  EXPECT_TRUE(pistol.isPlaying()) << "the last shots still sound";
  int sounding = 0;
  for (const AudioSource::OneShot& s : pistol.oneShots()) {
    sounding += s.startedAt + static_cast<double>(s.length) > audio->clock() ? 1 : 0;
    EXPECT_EQ(s.clip, shot.name);
  }
  EXPECT_EQ(sounding, 2) << "this frame's and the last";
  EXPECT_LE(pistol.oneShots().size(), 3u) << "ended one-shots make room for new ones";
}

}  // namespace
}  // namespace cm
