// The window's clips: a shipped WAV comes in at the output rate with its length, an unknown name beeps,
// and a clip is loaded once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "window/sound_output.h"

namespace cm {
namespace {

TEST(SoundOutput, ShippedClipsAreResampledAndUnknownOnesBeep) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SoundOutput sound;
  ASSERT_TRUE(sound.open(std::string(CM_SOURCE_DIR) + "/assets/audio"));

  const ClipSamples* shot = sound.clip("pistol_shot");
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->sampleRate, SoundOutput::sampleRate);
  EXPECT_NEAR(shot->seconds(), 0.4, 0.01);  // tools/make_sounds.py writes 0.4 s at 22050 Hz
  float loudest = 0.0f;
  for (float s : shot->samples) loudest = std::max(loudest, std::abs(s));
  EXPECT_GT(loudest, 0.3f);
  EXPECT_LE(loudest, 1.0f);
  EXPECT_EQ(sound.clip("pistol_shot"), shot);

  const ClipSamples* unknown = sound.clip("no_such_clip");
  ASSERT_NE(unknown, nullptr);
  EXPECT_NEAR(unknown->seconds(), 0.1, 1e-6);
  EXPECT_GT(*std::max_element(unknown->samples.begin(), unknown->samples.end()), 0.1f);
}

}  // namespace
}  // namespace cm
