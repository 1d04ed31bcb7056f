// The mixer: gains from volume, mute, listener and distance; clips read, looped, summed and clamped; and the
// voices the audio model says sound now.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/media/audio.h"
#include "platform/media/audio_mixer.h"
#include "support/harness.h"

namespace cm {
namespace {

constexpr int rate = 100;  // a low rate keeps the buffers small enough to read by eye

ClipSamples Constant(float value, int count) { return {std::vector<float>(count, value), rate}; }

TEST(AudioMixer, GainFollowsVolumeMuteListenerAndDistance) {
  struct Case {
    const char* what;
    Voice voice;
    Listener listener;
    float gain;
  } cases[] = {
      {"plain", {.volume = 0.5f}, {.volume = 0.5f}, 0.25f},
      {"muted", {.volume = 1.0f, .mute = true}, {}, 0.0f},
      {"listener paused", {}, {.pause = true}, 0.0f},
      {"listener volume above one is held at one", {}, {.volume = 3.0f}, 1.0f},
      {"2D ignores distance", {.position = {1000, 0, 0}, .spatialBlend = 0.0f}, {}, 1.0f},
      {"3D inside the near distance", {.position = {0.5f, 0, 0}, .spatialBlend = 1.0f}, {}, 1.0f},
      {"3D past the far distance", {.position = {0, 0, 600}, .spatialBlend = 1.0f}, {}, 0.0f},
      {"3D half way out: inverse distance times the fade",
       {.position = {0, 10, 0}, .spatialBlend = 1.0f, .minDistance = 5.0f, .maxDistance = 15.0f},
       {},
       0.5f * 0.5f},
      {"half 3D at the far distance keeps the 2D half",
       {.position = {0, 0, 600}, .spatialBlend = 0.5f},
       {},
       0.5f},
      {"the listener's position counts",
       {.position = {0, 0, 600}, .spatialBlend = 1.0f},
       {.position = {0, 0, 600}},
       1.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(VoiceGain(c.voice, c.listener), c.gain, 1e-5f) << c.what;
}

TEST(AudioMixer, DistanceGainFallsSteadilyToSilenceWithoutAStep) {
  float last = DistanceGain(0.0f, 2.0f, 50.0f);
  EXPECT_EQ(last, 1.0f);
  for (float d = 0.25f; d <= 52.0f; d += 0.25f) {
    const float g = DistanceGain(d, 2.0f, 50.0f);
    EXPECT_LE(g, last) << d;
    EXPECT_LT(last - g, 0.15f) << "a jump at " << d;
    last = g;
  }
  EXPECT_EQ(last, 0.0f);
}

TEST(AudioMixer, ClipsPlayFromTheirOffsetEndLoopAndSum) {
  const ClipSamples half = Constant(0.5f, 10);  // 0.1 s
  const ClipSamples ramp{{0.0f, 0.2f, 0.4f, 0.6f, 0.8f}, rate};
  std::vector<float> out(2 * 20);

  // A clip that does not loop is heard for what is left of it from its offset, then silence.
  Voice once{.clip = &half, .offset = 0.05};
  Mix({&once, 1}, {}, rate, out);
  for (int i = 0; i < 20; ++i) {
    EXPECT_FLOAT_EQ(out[2 * i], i < 5 ? 0.5f : 0.0f) << i;
    EXPECT_FLOAT_EQ(out[2 * i + 1], out[2 * i]) << i;
  }

  // A looping one wraps round its end; between samples it interpolates.
  Voice looped{.clip = &ramp, .offset = 0.035, .loop = true};
  Mix({&looped, 1}, {}, rate, out);
  EXPECT_NEAR(out[0], 0.7f, 1e-5f);      // half way from 0.6 to 0.8
  EXPECT_NEAR(out[2 * 1], 0.4f, 1e-5f);  // from 0.8 back toward the first sample, 0
  EXPECT_NEAR(out[2 * 5], 0.7f, 1e-5f);  // one clip length later, the same place
  EXPECT_NEAR(out[2 * 10], 0.7f, 1e-5f);

  // Voices add up and the sum is held inside -1 .. 1; a muted one adds nothing.
  const ClipSamples loud = Constant(0.8f, 40);
  const Voice voices[] = {
      {.clip = &loud}, {.clip = &loud, .volume = 0.5f}, {.clip = &loud, .mute = true}, {.clip = nullptr}};
  Mix({voices, 2}, {}, rate, out);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  Mix({voices + 1, 3}, {}, rate, out);
  EXPECT_FLOAT_EQ(out[0], 0.4f);
  Mix(voices, {.pause = true}, rate, out);
  for (float s : out) EXPECT_EQ(s, 0.0f);
}

struct GatherTest : ::testing::Test {
  void TearDown() override {
    AudioListener::volume = 1.0f;
    AudioListener::pause = false;
  }
  const ClipSamples* find(std::string_view name) {
    auto it = bank.find(std::string(name));
    return it == bank.end() ? nullptr : &it->second;
  }
  TestWorld world{{.frameTime = 0.1f}};
  std::map<std::string, ClipSamples> bank{{"music", Constant(0.1f, 1000)}, {"shot", Constant(0.5f, 50)}};
  ClipLookup lookup = [this](std::string_view name) { return find(name); };
  std::vector<Voice> voices;
  Listener listener;
};

TEST_F(GatherTest, VoicesAreWhatTheSourcesPlayNowFromWhereTheyAre) {
  world.loadText(R"({"objects":[
      {"name":"Camera","position":[0,0,10],"components":[{"type":"AudioListener"}]},
      {"name":"Radio","position":[3,0,0],"components":[
        {"type":"AudioSource","clip":{"name":"music","length":10},"loop":true,"volume":0.8,
         "spatialBlend":1,"minDistance":2,"maxDistance":40},
        {"type":"AudioSource","clip":{"name":"music","length":10},"mute":true},
        {"type":"AudioSource","clip":{"name":"silence","length":10}}]}]})");
  auto sources = world->find("Radio")->getComponents<AudioSource>();
  world.frames(3);  // 0.3 s into the music
  sources[0]->playOneShot({"shot", 0.5f}, 0.5f);
  AudioListener::volume = 0.7f;

  GatherVoices(world.engine(), lookup, 0.05, voices, listener);
  // The music, its one-shot and the muted copy (kept, so it stays in step when unmuted); a clip without
  // samples is not a voice.
  ASSERT_EQ(voices.size(), 3u);
  EXPECT_EQ(listener.position, glm::vec3(0, 0, 10));
  EXPECT_FLOAT_EQ(listener.volume, 0.7f);
  const Voice& music = voices[0];
  EXPECT_EQ(music.clip, find("music"));
  EXPECT_NEAR(music.offset, 0.35, 1e-6);
  EXPECT_TRUE(music.loop);
  EXPECT_FLOAT_EQ(music.volume, 0.8f);
  EXPECT_EQ(music.position, glm::vec3(3, 0, 0));
  EXPECT_EQ(music.spatialBlend, 1.0f);
  EXPECT_TRUE(voices[2].mute);
  const Voice& shot = voices[1];
  EXPECT_EQ(shot.clip, find("shot"));
  EXPECT_NEAR(shot.offset, 0.05, 1e-6);
  EXPECT_FALSE(shot.loop);
  EXPECT_FLOAT_EQ(shot.volume, 0.4f);

  // The one-shot ends after its length; a stopped source and a switched-off one sound no more.
  world.frames(6);
  GatherVoices(world.engine(), lookup, 0.0, voices, listener);
  EXPECT_EQ(voices.size(), 2u);
  sources[0]->stop();
  sources[1]->setEnabled(false);
  GatherVoices(world.engine(), lookup, 0.0, voices, listener);
  EXPECT_TRUE(voices.empty());
}

}  // namespace
}  // namespace cm
