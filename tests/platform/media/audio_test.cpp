// Audio sources: what the record keeps, how long clips play in real time, stopping and the listener.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/media/audio.h"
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

}  // namespace
}  // namespace cm
