// The player's health and death sequence, and placing a health bar on screen.
#include <gtest/gtest.h>

#include "platform/media/camera.h"

#include "combat/HealthBarDisplay.h"
#include "combat/PlayerHealthbar.h"
#include "combat/pistolFirePolice.h"
#include "flow/GameManager.h"
#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/media/audio.h"
#include "support/harness.h"

namespace cm {
namespace {

// Splices the two numbers into a one-scene JSON text. The id "ragdoll" in "playerRagd" names the
// template, while a spawned copy is called "Ragdoll", which is the name ragdolls() counts. The
// player stands at (3, 0, 4) turned by 90 degrees, so a ragdoll left at a default pose could not
// pass for one that took over the player's.
std::string HealthScene(float health, float decrease) {
  return R"({"objects": [
    {"name": "HealthBar", "tag": "HealthBar", "components": [{"type": "Image"},
      {"type": "PlayerHealthbar", "Health": )" +
         std::to_string(health) + R"(, "DecreaseHealth": )" + std::to_string(decrease) +
         R"(, "playerRagd": "ragdoll"}]},
    {"name": "Player", "tag": "Player", "position": [3, 0, 4], "rotation": [0, 90, 0]},
    {"name": "Camera", "tag": "MainCamera", "components": [
      {"type": "AudioSource", "clip": {"name": "theme", "length": 60}, "loop": true},
      {"type": "SoundEffects", "dieSound": {"name": "die", "length": 2}, "OriginalMusic": {"name": "theme", "length": 60}}]}],
    "templates": [{"id": "ragdoll", "name": "Ragdoll"}]})";
}

class PlayerHealthTest : public ::testing::Test {
 protected:
  // Both flags are static and outlive each test's world. startFiring begins raised so that the
  // death can be seen to lower it.
  void SetUp() override {
    GameManager::GameOver = false;
    pistolFirePolice::startFiring = true;
  }
  // Runs one frame between loading and the lookup, so a test's first hit lands on a scene that is
  // already running. The returned reference belongs to that scene.
  PlayerHealthbar& load(float health, float decrease) {
    world.loadText(HealthScene(health, decrease), "health.json");
    engine.frame(1.0f / 60.0f);
    return *engine.findObjectOfType<PlayerHealthbar>();
  }
  float fill() { return engine.find("HealthBar")->getComponent<Image>()->fillAmount; }
  int ragdolls() {
    int n = 0;
    for (SceneObject* o : engine.allObjects()) n += o->name() == "Ragdoll" ? 1 : 0;
    return n;
  }
  int plays(const char* clip) { return engine.system<AudioSystem>()->countPlays(clip); }

  // Must stay declared above engine: members initialise in declaration order, and engine is bound
  // to what this world returns.
  TestWorld world{{.game = true}};
  Engine& engine = world.engine();
};

TEST_F(PlayerHealthTest, FifthHitOfTwentyKillsWithEverythingInTheSameFrame) {
  PlayerHealthbar& health = load(100, 20);
  // The bar shows health as a share of 100: the four hits leave 80, 60, 40 and 20, so the fill
  // reads 0.8, 0.6, 0.4 and 0.2.
  for (int hit = 1; hit <= 4; ++hit) {
    health.DecreasingHealth();
    EXPECT_FLOAT_EQ(fill(), (100.0f - 20.0f * static_cast<float>(hit)) / 100.0f);
    EXPECT_FALSE(GameManager::GameOver) << hit;
  }
  EXPECT_FLOAT_EQ(engine.time().timeScale, 1.0f);
  EXPECT_TRUE(pistolFirePolice::startFiring);
  EXPECT_EQ(ragdolls(), 0);

  // No frame runs from here until the events are checked, so the slow motion, both flags, the
  // ragdoll and the sounds must all come out of this one call.
  health.DecreasingHealth();
  EXPECT_FLOAT_EQ(fill(), 0.0f);
  EXPECT_FLOAT_EQ(engine.time().timeScale, 0.5f);
  EXPECT_FALSE(pistolFirePolice::startFiring);
  EXPECT_TRUE(GameManager::GameOver);
  ASSERT_EQ(ragdolls(), 1);
  SceneObject* ragdoll = engine.find("Ragdoll");
  EXPECT_EQ(ragdoll->position(), glm::vec3(3, 0, 4));
  EXPECT_NEAR(glm::degrees(glm::eulerAngles(ragdoll->rotation()).y), 90.0f, 1e-3f);
  const auto& events = engine.system<AudioSystem>()->events();
  // Guards the index below: size() is unsigned, so size() - 2 on a shorter list would wrap round
  // to a huge number.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2].kind, AudioEvent::Kind::Stop);  // the music stops for the death sound
  EXPECT_EQ(events[events.size() - 2].clip, "theme");
  EXPECT_EQ(plays("die"), 1);
  // Unlike the effects above, the player's removal is looked for only after another frame.
  engine.frame(1.0f / 60.0f);
  EXPECT_FALSE(engine.findWithTag("Player"));

  // Later hits only lower the bar: no second death.
  engine.time().timeScale = 1.0f;
  // Time was set back to normal by hand, so a second death would show as 0.5 again. Health itself
  // is not clamped and goes from 0 to -20, while the fill stays at 0.
  health.DecreasingHealth();
  EXPECT_FLOAT_EQ(health.Health, -20.0f);
  EXPECT_FLOAT_EQ(fill(), 0.0f);
  EXPECT_FLOAT_EQ(engine.time().timeScale, 1.0f);
  EXPECT_EQ(ragdolls(), 1);
  EXPECT_EQ(plays("die"), 1);
  // The music comes back three game seconds after the death sound.
  const int themeBefore = plays("theme");
  // 200 frames are about 3.3 seconds, enough for the three-second wait only because the time scale
  // is back at 1. At half speed they would cover under 1.7 game seconds.
  for (int i = 0; i < 200; ++i) engine.frame(1.0f / 60.0f);
  EXPECT_EQ(plays("theme"), themeBefore + 1);
}

TEST_F(PlayerHealthTest, HitsUntilDeath) {
  struct Case {
    float health, decrease;
    int hits;
  };
  // Exactly zero kills; a caller that zeroes Health first kills with the next hit.
  for (const Case& c :
       {Case{100, 20, 5}, Case{10, 10, 1}, Case{0, 20, 1}, Case{100, 100, 1}, Case{50, 15, 4}}) {
    // Each case gets its own world, so no health, ragdoll or time scale carries over. The static
    // GameOver still has to be lowered by hand, or the loop below would end before its first hit.
    TestWorld fresh{{.game = true}};
    GameManager::GameOver = false;
    fresh.loadText(HealthScene(c.health, c.decrease), "health.json");
    fresh.frames(1);
    auto& health = *fresh->findObjectOfType<PlayerHealthbar>();
    int hits = 0;
    // The cap ends the loop if death never comes, and the count then fails the check. Overshooting
    // zero kills as well: 50 with hits of 15 goes 35, 20, 5, -10, which makes four hits.
    while (!GameManager::GameOver && hits < 100) {
      health.DecreasingHealth();
      ++hits;
    }
    EXPECT_EQ(hits, c.hits) << c.health << " - " << c.decrease;
  }
}

TEST_F(PlayerHealthTest, HealthBarLandsOnTheScreenPointInAScaledCanvas) {
  // A canvas at twice the reference resolution, with the bar inside an offset panel.
  world.loadText(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"},
      {"type": "CanvasScaler", "referenceResolution": [640, 360], "matchWidthOrHeight": 0.5}], "children": [
      {"name": "Panel", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
        "pivot": [0, 0], "anchoredPosition": [100, 50], "sizeDelta": [300, 200]}], "children": [
        {"name": "Bar", "components": [{"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1],
          "pivot": [0.25, 0.5], "sizeDelta": [80, 10]}]}]}]},
      {"name": "Enemy", "position": [5, 0, 5]},
      {"name": "Display", "components": [{"type": "HealthBarDisplay", "healthBar": "Canvas/Panel/Bar"}]}]})",
                 "bar.json");
  engine.frame(1.0f / 60.0f);
  auto& bar = *engine.find("Canvas/Panel/Bar")->getComponent<RectTransform>();
  for (const glm::vec2 target : {glm::vec2(700, 400), glm::vec2(0, 0), glm::vec2(1280, 720)}) {
    HealthBarDisplay::MoveToScreenPoint(bar, target);
    // Measures where the pivot ended up on screen, so canvas scale, panel offset and anchor must
    // all have been undone. The bar's anchor, the panel's top right corner, is at (400, 250)
    // canvas units or (800, 500) pixels, so the target (700, 400) needs an offset of (-50, -50)
    // units.
    const glm::vec2 pivot = bar.screenPoint(bar.pivot);
    EXPECT_NEAR(pivot.x, target.x, 1e-3f);
    EXPECT_NEAR(pivot.y, target.y, 1e-3f);
  }
  // Without a main camera, showing the bar over an enemy leaves it where it is.
  const glm::vec2 before = bar.anchoredPosition;
  auto* display = engine.findObjectOfType<HealthBarDisplay>();
  display->HealthBarShow(engine.find("Enemy"));
  // Exact equality is meant here: without a camera the position must not be touched at all.
  EXPECT_EQ(bar.anchoredPosition, before);
  // With one, the bar's pivot lands where the camera sees the point four units above the enemy.
  auto& cameraObject = engine.createObject("MainCamera");
  cameraObject.setTag("MainCamera");
  // Level with the point four units above the enemy at (5, 0, 5) and sharing its x, so the
  // unrotated camera looks straight at it.
  cameraObject.setPosition({5, 4, -10});
  auto& camera = cameraObject.addComponent<Camera>();
  display->HealthBarShow(engine.find("Enemy"));
  const glm::vec3 expected = camera.WorldToScreenPoint(glm::vec3(5, 4, 5));
  EXPECT_NEAR(expected.x, 640.0f, 1e-2f);  // straight ahead: the screen's centre
  const glm::vec2 pivot = bar.screenPoint(bar.pivot);
  EXPECT_NEAR(pivot.x, expected.x, 1e-2f);
  EXPECT_NEAR(pivot.y, expected.y, 1e-2f);
}

}  // namespace
}  // namespace cm
