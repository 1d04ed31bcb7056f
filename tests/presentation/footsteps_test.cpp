// Footsteps: what a foot reports, which surface a name picks, and the shuffled clips of a surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "combat/FisherYatesRandom.h"
#include "platform/core/engine.h"
#include "platform/media/audio.h"
#include "presentation/AudioPlay.h"
#include "presentation/AudioSurface.h"
#include "presentation/FootStepTrigger.h"
#include "presentation/FootstepPlayer.h"
#include "support/harness.h"

namespace cm {
namespace {

// A character with one foot and its footstep player, and the kinds of ground a foot can land on.
constexpr const char* stepScene = R"({"objects": [
  {"name": "Hero", "tag": "Player", "components": [{"type": "AudioSource", "playOnAwake": false},
    {"type": "FootstepPlayer",
     "defaultSurface": {"name": "Default", "source": "Hero", "audioClips": [{"name": "Step_Default_1"}]},
     "customSurfaces": [
       {"name": "Concrete", "source": "Hero", "TextureOrMaterialNames": ["Asphalt", "Concrete"],
        "audioClips": [{"name": "Step_Concrete_1"}]},
       {"name": "Grass", "source": "Hero", "TextureOrMaterialNames": ["Grass"], "audioClips": [{"name": "Step_Grass_1"}]},
       {"name": "Wet", "source": "Hero", "TextureOrMaterialNames": ["Concrete_Wet"], "audioClips": [{"name": "Step_Wet_1"}]}]}],
   "children": [{"name": "Foot", "components": [{"type": "FootStepTrigger"}]}]},
  {"name": "Plain", "components": [{"type": "MeshRenderer", "mesh": "m", "material": "Concrete_Floor", "mainTexture": "Grass_Tiles"}]},
  {"name": "ByTexture", "components": [{"type": "MeshRenderer", "mesh": "m", "material": "Concrete_Floor", "mainTexture": "Grass_Tiles"},
    {"type": "FootStepHandler", "stepHandleType": "textureName"}]},
  {"name": "ByMaterial", "components": [{"type": "MeshRenderer", "mesh": "m", "material": "Concrete_Floor", "mainTexture": "Grass_Tiles"},
    {"type": "FootStepHandler", "stepHandleType": "materialName"}]},
  {"name": "Wet", "components": [{"type": "MeshRenderer", "mesh": "m", "material": "Concrete_Wet"}]},
  {"name": "Lowercase", "components": [{"type": "MeshRenderer", "mesh": "m", "material": "grass"}]},
  {"name": "Bare", "components": [{"type": "MeshRenderer", "mesh": "m"}]},
  {"name": "NoRenderer", "components": []},
  {"name": "OwnBody", "tag": "Player", "components": [{"type": "MeshRenderer", "mesh": "m", "material": "Concrete"}]},
  {"name": "Park", "position": [100, 0, 0], "components": [{"type": "Terrain", "baseTexture": "Grass_Meadow",
    "patches": [{"min": [-5, -5], "max": [5, 5], "texture": "Asphalt_Path"}]}]}
]})";

class FootstepsTest : public ::testing::Test {
 protected:
  // Clearing the events after the first frame drops anything sounded while loading, so the first
  // call to played() reports just what the test caused.
  void SetUp() override {
    world.loadText(stepScene);
    world.frames(1);
    audio().clear();
  }
  AudioSystem& audio() { return *world->system<AudioSystem>(); }
  FootStepTrigger& foot() { return *world.component<FootStepTrigger>("Hero/Foot"); }
  // The clips played since the last call.
  std::vector<std::string> played() {
    // The names are copied into strings before the event list they come from is cleared.
    std::vector<std::string> clips;
    for (const AudioEvent& e : audio().events()) clips.emplace_back(e.clip);
    audio().clear();
    return clips;
  }

  TestWorld world{{.game = true}};
};

using Clips = std::vector<std::string>;

// Calls Land directly, so no collider or physics step is involved. All cases share Hero's source
// with no frame between them, which works as long as its clips do not keep the source busy: a step
// on a playing source is silent.
TEST_F(FootstepsTest, LandingOnAMeshPlaysTheSurfaceItsNameSelects) {
  struct Case {
    const char* ground;
    Clips clips;
  };
  // A surface matches when one of its fragments occurs in the name. "Concrete_Floor" contains
  // "Concrete"; "Concrete_Wet" contains it too, and Concrete stands before Wet in the list, so the
  // Wet surface is not reached. An empty list means silence, which is different from falling back
  // to the default clip.
  const Case cases[] = {
      {"Plain", {"Step_Concrete_1"}},       // no handler: the material's name
      {"ByMaterial", {"Step_Concrete_1"}},  // the handler says so
      {"ByTexture", {"Step_Grass_1"}},      // the material's main texture
      {"Wet", {"Step_Concrete_1"}},         // the first custom surface that matches wins, not the closest
      {"Lowercase", {"Step_Default_1"}},    // fragments are case-sensitive: no match, the default
      {"Bare", {}},                         // a renderer without a material: no step
      {"NoRenderer", {}},
      {"OwnBody", {}},  // the character's own collider
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ground);
    foot().Land(*world.object(c.ground));
    EXPECT_EQ(played(), c.clips);
  }
}

TEST_F(FootstepsTest, LandingOnTerrainPlaysTheTextureUnderTheCharacter) {
  struct Case {
    glm::vec3 at;
    Clips clips;
  };
  // The patch is given relative to the terrain, which stands at x 100. Hero at (102, -3) is at (2,
  // -3) in it, inside the 5 unit patch, so "Asphalt_Path" selects Concrete. At x 120 the local 20
  // is outside, and the base "Grass_Meadow" selects Grass.
  for (const Case& c : {Case{{102, 0, -3}, {"Step_Concrete_1"}}, Case{{120, 0, 0}, {"Step_Grass_1"}}}) {
    SCOPED_TRACE(c.at.x);
    // Only Hero is moved; Foot is its child and goes along.
    world.object("Hero")->setPosition(c.at);
    foot().Land(*world.object("Park"));
    EXPECT_EQ(played(), c.clips);
  }
}

TEST_F(FootstepsTest, AFootTriggerEnteringTheGroundSteps) {
  // The street's top is at height 0: centre -0.5 plus half its thickness of 1. The capsule's
  // lowest point is at the walker's origin, while the foot sphere reaches 0.05 below it, so the
  // trigger enters the street even though the capsule comes to rest on top.
  world.loadText(R"({"objects": [
    {"name": "Street", "position": [0, -0.5, 40], "components": [{"type": "BoxCollider", "size": [20, 1, 20]},
      {"type": "MeshRenderer", "mesh": "street", "material": "Asphalt_Street"}]},
    {"name": "Walker", "position": [0, 3, 40], "components": [{"type": "Rigidbody"},
      {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]},
      {"type": "AudioSource", "playOnAwake": false},
      {"type": "FootstepPlayer", "defaultSurface": {"source": "Walker", "audioClips": [{"name": "Step_Default_1"}]},
       "customSurfaces": [{"source": "Walker", "TextureOrMaterialNames": ["Asphalt"], "audioClips": [{"name": "Step_Concrete_1"}]}]}],
     "children": [{"name": "Foot", "position": [0, 0.05, 0],
       "components": [{"type": "SphereCollider", "radius": 0.1, "isTrigger": true}, {"type": "FootStepTrigger"}]}]}]})");
  world.frames(120);
  // Exactly one: the foot stays inside the street after landing, and resting there must not count
  // as further steps. The Concrete clip also shows that the name was matched, since an unmatched
  // one would give the default.
  EXPECT_EQ(audio().countPlays("Step_Concrete_1"), 1);
}

TEST(AudioSurfaceClips, OneClipAlwaysPlaysThatClipAndNoneIsSilent) {
  TestWorld world;
  world.loadText(
      R"({"objects": [{"name": "S", "components": [{"type": "AudioSource", "playOnAwake": false}]}]})");
  AudioSurface surface;
  // The surface is built by hand, so it needs a source from the world before it can sound.
  surface.source = world.component<AudioSource>("S");
  surface.PlayRandomClip();  // no clips: nothing, no crash
  EXPECT_TRUE(world->system<AudioSystem>()->events().empty());
  // The zero length matters: the five calls below run with no frame between them, and a clip that
  // was still sounding would swallow the later ones.
  surface.audioClips = {{"Step_Concrete_1", 0.0f}};
  for (int i = 0; i < 5; ++i) surface.PlayRandomClip();
  EXPECT_EQ(world->system<AudioSystem>()->countPlays("Step_Concrete_1"), 5);
}

// Clips are drawn from a shuffled bag that is used up before it is refilled. Each run of three
// draws must therefore hold A, B and C once, and the last clip of one run must differ from the
// first of the next.
TEST(AudioSurfaceClips, ThreeClipsComeAsPermutationsWithoutRepeatsAtTheSeams) {
  TestWorld world;
  world.loadText(
      R"({"objects": [{"name": "S", "components": [{"type": "AudioSource", "playOnAwake": false}]}]})");
  AudioSurface surface;
  surface.source = world.component<AudioSource>("S");
  surface.audioClips = {{"A", 0.0f}, {"B", 0.0f}, {"C", 0.0f}};
  constexpr int passes = 200;
  for (int i = 0; i < passes * 3; ++i) surface.PlayRandomClip();
  std::vector<std::string> clips;
  for (const AudioEvent& e : world->system<AudioSystem>()->events()) clips.emplace_back(e.clip);
  // The slices below index up to the full count, so a missing play has to stop the test here. It
  // would also shift the later groups off their pass boundaries.
  ASSERT_EQ(clips.size(), static_cast<std::size_t>(passes * 3));
  for (int pass = 0; pass < passes; ++pass) {
    // Sorting a copy leaves the played order intact for the neighbour check that follows.
    std::vector<std::string> one(clips.begin() + pass * 3, clips.begin() + pass * 3 + 3);
    std::sort(one.begin(), one.end());
    // With three clips, a fresh shuffle starts with the previous clip one time in three; ten such
    // failures in a row are 1 in 3^10, or 59049.
    EXPECT_EQ(one, (std::vector<std::string>{"A", "B", "C"})) << "pass " << pass;
  }
  // A seam repeat needs ten failed reshuffles in a row, about one in sixty thousand seams.
  for (std::size_t i = 1; i < clips.size(); ++i) EXPECT_NE(clips[i], clips[i - 1]) << "at " << i;
}

// A silent step still takes a draw. Three calls consume order[0], order[1] and order[2], but only
// the first and third are heard.
TEST(AudioSurfaceClips, AStepWhileTheSourcePlaysIsSilentButAdvancesTheBag) {
  TestWorld world;
  world.loadText(
      R"({"objects": [{"name": "S", "components": [{"type": "AudioSource", "playOnAwake": false}]}]})");
  AudioSurface surface;
  surface.source = world.component<AudioSource>("S");
  // Four clips keep all three draws within one pass, so they are distinct and a bag that failed to
  // advance would be caught playing order[1] instead of order[2].
  surface.audioClips = {{"A", 0.5f}, {"B", 0.5f}, {"C", 0.5f}, {"D", 0.5f}};
  // The bag a surface makes for itself, drawn alongside.
  FisherYatesRandom reference;
  std::vector<int> order;
  // This relies on a newly made bag giving the same sequence as the one inside the surface; 4 is
  // the number of clips and has to match the list above.
  for (int i = 0; i < 3; ++i) order.push_back(reference.Next(4));
  AudioSystem& audio = *world->system<AudioSystem>();

  surface.PlayRandomClip();
  surface.PlayRandomClip();  // the first step still sounds
  // Stops the test before events()[0] is read, and shows that the second call added no event.
  ASSERT_EQ(audio.events().size(), 1u);
  EXPECT_EQ(audio.events()[0].clip, surface.audioClips[static_cast<std::size_t>(order[0])].name);
  world.frames(40);  // past the half-second clip
  surface.PlayRandomClip();
  ASSERT_EQ(audio.events().size(), 2u);
  EXPECT_EQ(audio.events()[1].clip, surface.audioClips[static_cast<std::size_t>(order[2])].name);
}

TEST(AudioPlayTest, PlaysItsClipOnceOnTheObjectsSourceByName) {
  TestWorld world{{.game = true}};
  world.loadText(R"({"objects": [
    {"name": "Bell", "components": [{"type": "AudioSource", "playOnAwake": false}, {"type": "AudioPlay", "Audio_Clip": {"name": "Ding", "length": 1}}]},
    {"name": "Mute", "components": [{"type": "AudioPlay", "Audio_Clip": {"name": "Ding", "length": 1}}]}]})");
  world.frames(1);
  // The operation is looked up by its text name, so renaming it would break this call at run time,
  // not at compile time.
  EXPECT_TRUE(world.component<AudioPlay>("Bell")->callOperation("Audio_Play"));
  EXPECT_EQ(world->system<AudioSystem>()->countPlays("Ding"), 1);
  world.component<AudioPlay>("Mute")->Audio_Play();  // no source: a log line, no sound
  // The count is still the one play from Bell, as both objects use the same clip name.
  EXPECT_EQ(world->system<AudioSystem>()->countPlays("Ding"), 1);
  EXPECT_TRUE(world.log().contains("AudioPlay: no audio source on Mute"));
}

}  // namespace
}  // namespace cm
