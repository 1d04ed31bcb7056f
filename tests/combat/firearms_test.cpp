// The player's firearms: magazines kept in the profile, the fire rate, reloads, aim lock, what a shot
// reaches in each scene, pausing, weapon selection and the pistol pick-up.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "combat/GunDialogue.h"
#include "combat/GunFire.h"
#include "combat/GunSelect.h"
#include "combat/PickPistol.h"
#include "flow/GameManager.h"
#include "flow/ProfileStore.h"
#include "missions/DestroyCar.h"
#include "platform/core/engine.h"
#include "platform/media/animator.h"
#include "platform/media/audio.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui.h"
#include "presentation/TPCamera.h"
#include "support/harness.h"

namespace cm {
namespace {

// A player with its four weapons (only the pistol out), a camera looking down +z from (0, 1.5, 0), the
// two labels and whatever the test adds in front of the camera.
constexpr const char* armedPlayer = R"({"objects": [
  {"name": "Player", "tag": "Player", "components": [
    {"type": "Animator", "controller": {"parameters": [{"name": "Shoot", "type": "bool"}, {"name": "Reload", "type": "bool"}],
      "layers": [{"states": [{"name": "Idle"}]}, {"states": [{"name": "Idle"}]}, {"states": [{"name": "Idle"}]},
        {"weight": 0, "states": [{"name": "PistolAim"}]}, {"weight": 0, "states": [{"name": "RifleAim"}]}]}},
    {"type": "GunSelect", "guns": ["pistol", "ak", "mp5", "rpg"], "aimingOptions": ["aim0", "aim1", "aim2", "aim3"],
      "shootButtons": ["fire0", "fire1", "fire2", "fire3"], "pistolImage": ["pistolNo", "pistolYes"],
      "Ak47Image": ["akNo", "akYes"]}],
   "children": [
    {"id": "pistol", "name": "Pistol", "components": [{"type": "AudioSource", "playOnAwake": false},
      {"type": "GunFire", "gunSelect": 0, "relaodNumber": 6, "firingPoint": "muzzle", "bullet": "bullet", "blood": "blood",
       "gunSounds": [{"name": "pistol_shot", "length": 0.3}], "ak47Mags": ["onGun", "inHand"],
       "Bullets": "bulletsLabel", "MagsCount": "magsLabel", "mainCameraPublic": "camera"}],
     "children": [{"id": "muzzle", "name": "Muzzle", "position": [0.3, 1.4, 0.5]}]},
    {"id": "ak", "name": "Ak47", "active": false, "components": [
      {"type": "AudioSource", "enabled": false, "loop": true, "clip": {"name": "ak_fire", "length": 1}},
      {"type": "GunFire", "gunSelect": 1, "relaodNumber": 30, "firingPoint": "muzzle", "bullet": "bullet", "ak47Mags": ["onGun", "inHand"],
       "Bullets": "bulletsLabel", "MagsCount": "magsLabel", "mainCameraPublic": "camera"}]},
    {"id": "mp5", "name": "Mp5", "active": false, "components": [
      {"type": "GunFire", "gunSelect": 2, "relaodNumber": 30, "bullet": "bullet", "mainCameraPublic": "camera"}]},
    {"id": "rpg", "name": "Rpg", "active": false},
    {"id": "onGun", "name": "MagOnGun"}, {"id": "inHand", "name": "MagInHand", "active": false}]},
  {"id": "camera", "name": "Camera", "tag": "MainCamera", "position": [0, 1.5, 0], "components": [{"type": "TPCamera"},
    {"type": "AudioSource", "playOnAwake": false}, {"type": "SoundEffects", "emptyGun": {"name": "empty_gun", "length": 0.3}}]},
  {"id": "bulletsLabel", "name": "BulletsLabel", "components": [{"type": "Text"}]},
  {"id": "magsLabel", "name": "MagsLabel", "components": [{"type": "Text"}]},
  {"id": "aim0", "name": "Aim0"}, {"id": "aim1", "name": "Aim1", "active": false},
  {"id": "aim2", "name": "Aim2", "active": false}, {"id": "aim3", "name": "Aim3", "active": false},
  {"id": "fire0", "name": "Fire0"}, {"id": "fire1", "name": "Fire1", "active": false},
  {"id": "fire2", "name": "Fire2", "active": false}, {"id": "fire3", "name": "Fire3", "active": false},
  {"id": "pistolNo", "name": "PistolNo"}, {"id": "pistolYes", "name": "PistolYes"},
  {"id": "akNo", "name": "AkNo"}, {"id": "akYes", "name": "AkYes"}
  %TARGETS%],
  "templates": [
    {"id": "bullet", "name": "Bullet", "components": [{"type": "Rigidbody", "useGravity": false},
      {"type": "SphereCollider", "radius": 0.02}, {"type": "DestroyBullet"}]},
    {"id": "blood", "name": "Blood"}]})";

// Tests turn seconds into frame counts by dividing by this and truncating, so a wait can come out
// a frame short. Bounds on timers therefore keep some slack on either side of the limit.
constexpr float frameTime = 1.0f / 60.0f;

// One integer entry that boot writes into the profile store before the scene starts.
struct Profile {
  const char* key;
  int value;
};

// Boots the armed player into a scene and looks up its parts on every call instead of caching
// them. A test may therefore boot several times in a loop, as long as it takes its GunFire
// references again after each boot.
class FirearmsTest : public ::testing::Test {
 protected:
  // Both flags are static, so they outlive the world of the test that set them; without the reset
  // a test could start paused or already aiming.
  void SetUp() override {
    GameManager::GamePaused = false;
    GunFire::aiming = false;
  }
  // A failed ASSERT leaves the test body at once, so a pause set there may never be lifted by the
  // test itself. Lifting it here keeps it from holding the triggers of later tests.
  void TearDown() override { GameManager::GamePaused = false; }

  // The scene with extra objects in front of the camera, started in a scene of that name.
  void boot(std::initializer_list<Profile> profile = {}, const std::string& targets = "",
            const std::string& scene = "Level3") {
    // Works on a copy, so the marker is there again for the next boot.
    std::string text = armedPlayer;
    // The marker is 9 characters long. The joining comma is added here and only when there are
    // targets, so callers pass a bare object or a comma-separated run of them, and an empty string
    // still leaves valid JSON.
    text.replace(text.find("%TARGETS%"), 9, targets.empty() ? "" : "," + targets);
    // Written before the switch, because weapons load their magazine as the scene starts. Keys
    // that are not listed keep their old values, so a looping test that depends on absent keys
    // calls FreshProfile first.
    for (const Profile& p : profile) ProfileStore::WriteInt(p.key, p.value);
    // The scene is the only entry in the build list, hence index 0 below. Its name matters, since
    // what a shot looks for depends on it.
    world.setBuildList({{scene, world.writeFile("armed.json", text)}});
    world.switchScene(0);
    // One frame lets the objects that are active at the start run their start code before the test
    // looks at them.
    world.frames(1);
  }
  // The result is dereferenced unchecked, so the name must be that of a child of Player that
  // carries a GunFire.
  GunFire& gun(const char* name) { return *world.component<GunFire>(std::string("Player/") + name); }
  GunSelect& selector() { return *world.component<GunSelect>("Player"); }
  TPCamera& camera() { return *world.component<TPCamera>("Camera"); }
  Animator& animator() { return *world.component<Animator>("Player"); }
  std::string label(const char* name) { return world.component<Text>(name)->text; }
  static int read(const char* key) { return ProfileStore::ReadInt(key); }
  double now() { return world->time().time; }
  // Lines that are exactly this text: the weapon indices and pick-up values are bare numbers.
  int lines(const std::string& text) {
    int n = 0;
    for (const std::string& line : log.lines()) n += line == text ? 1 : 0;
    return n;
  }
  int count(const char* name) {
    int n = 0;
    // An object already marked for removal can still be listed, so it is skipped and counts as
    // gone.
    for (SceneObject* o : world->allObjects()) n += o->name() == name && !o->pendingRemoval() ? 1 : 0;
    return n;
  }
  // Frames until the condition holds; the game time it took, or none within the limit.
  template <class F>
  std::optional<double> until(F&& done, double seconds) {
    // The limit is in game time, not in frames, so it relies on the game clock moving; do not call
    // this while the time scale is close to zero.
    const double begin = now();
    while (now() - begin < seconds) {
      // Checked before stepping, so a condition that already holds gives 0.0. That is still a
      // success: callers test whether the optional has a value, not whether the value is non-zero.
      if (done()) return now() - begin;
      world.frames(1);
    }
    // The last frame may carry the clock past the limit, so its result is checked once more before
    // giving up.
    return done() ? std::optional<double>(now() - begin) : std::nullopt;
  }

  TestWorld world{{.game = true, .frameTime = frameTime}};
  // Refers into world, so it must stay declared after it. The captured lines build up over every
  // boot in a test until clear() is called.
  LogCapture& log = world.log();
};

// ---- Magazines on scene start ------------------------------------------------------------------

struct StartCase {
  const char* name;
  int weapon;  // 0: the pistol out from the start; 1: the AK-47 selected after the start
  std::initializer_list<Profile> profile;
  // Spare magazines left in the profile once the weapon has started.
  int magsAfter;
  // The rounds stored under the weapon's BulletNumber key, which can outlast the scene.
  int roundsKeyAfter;
  // The rounds in the weapon itself, which the label must show as well.
  int rounds;
};

// A start with a spare takes one and fills the weapon; a start without one falls back on the
// stored rounds. With 3 spares and 12 rounds left, the start gives 2 spares and 30 rounds: the 12
// are replaced, not added to. With no spare and no stored rounds the weapon is empty, although the
// scene gives it 30.
TEST_F(FirearmsTest, SceneStartLoadsAMagazineOnlyWhenASpareIsInStock) {
  const StartCase cases[] = {
      {"pistol with spares", 0, {{"Mags0", 2}}, 1, 6, 6},
      {"AK-47 with two spares", 1, {{"Mags1", 2}}, 1, 30, 30},
      {"AK-47 without a spare keeps last scene's rounds",
       1,
       {{"Mags1", 0}, {"BulletNumber1", 30}},
       0,
       30,
       30},
      {"AK-47 never loaded starts empty", 1, {{"Mags1", 0}}, 0, 0, 0},
      {"a spare taken even when rounds are left", 1, {{"Mags1", 3}, {"BulletNumber1", 12}}, 2, 30, 30},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the "never loaded" case would still find the 30 rounds stored by the case
    // before it.
    TestWorld::FreshProfile();
    boot(c.profile);
    const char* magsKey = c.weapon == 0 ? "Mags0" : "Mags1";
    const char* roundsKey = c.weapon == 0 ? "BulletNumber0" : "BulletNumber1";
    // The AK-47 is inactive in the scene, so it does not start, and takes no magazine, until it is
    // selected and a frame has run.
    if (c.weapon == 1) {
      selector().Ak47Select();
      world.frames(1);
    }
    GunFire& g = gun(c.weapon == 0 ? "Pistol" : "Ak47");
    EXPECT_EQ(read(magsKey), c.magsAfter);
    EXPECT_EQ(read(roundsKey), c.roundsKeyAfter);
    EXPECT_EQ(g.relaodNumber, c.rounds);
    EXPECT_EQ(read("Gun"), c.weapon);
    EXPECT_EQ(label("BulletsLabel"), std::to_string(c.rounds));
    EXPECT_EQ(label("MagsLabel"), std::to_string(c.magsAfter));
  }
}

// The weapon object that starts is always the one "GunSelect" names, even when it starts before the
// switcher and the profile still holds the last mission's choice.
TEST(FirearmStartOrder, APistolStartingFirstLoadsThePistolNotTheLastMissionsWeapon) {
  // The pistol is listed before the player that holds the switcher, and the profile still names
  // weapon 2. Going by that stale choice would take a magazine from Mags2, 3 to 2. Instead the
  // choice becomes 0, Mags0 goes from 1 to 0 and Mags2 keeps its 3.
  TestWorld world{{.game = true}};
  ProfileStore::WriteInt("GunSelect", 2);
  ProfileStore::WriteInt("Mags0", 1);
  ProfileStore::WriteInt("Mags2", 3);
  world.loadText(R"({"objects": [
    {"name": "Pistol", "components": [{"type": "GunFire", "gunSelect": 0, "relaodNumber": 6}]},
    {"name": "Player", "components": [{"type": "GunSelect"}]}]})");
  world.frames(1);
  EXPECT_EQ(ProfileStore::ReadInt("GunSelect"), 0);
  EXPECT_EQ(ProfileStore::ReadInt("Mags0"), 0);
  EXPECT_EQ(ProfileStore::ReadInt("Mags2"), 3);
  EXPECT_EQ(world.component<GunFire>("Pistol")->relaodNumber, 6);
}

// ---- Automatic fire and reloads ----------------------------------------------------------------

TEST_F(FirearmsTest, ThirtyAkShotsTakeTwentyNineIntervalsAndTheReloadSpendsItsMagazineAtTheEnd) {
  // Two spares are needed: the start loads one, which leaves exactly one for the reload at the
  // end.
  boot({{"Weapon2", 1}, {"Mags1", 2}});
  selector().Ak47Select();
  world.frames(1);
  GunFire& ak = gun("Ak47");
  ASSERT_EQ(ak.relaodNumber, 30);
  ASSERT_EQ(read("Mags1"), 1);
  ak.AimingNow();
  ak.StartAK();
  // In the scene's controller layer 3 is PistolAim and layer 4 is RifleAim; a long gun raises only
  // the second.
  EXPECT_FLOAT_EQ(animator().layerWeight(3), 0.0f);
  EXPECT_FLOAT_EQ(animator().layerWeight(4), 1.0f);
  // The firing sound is a looping source that is disabled in the scene, so it is heard by enabling
  // the component rather than by single plays.
  EXPECT_TRUE(world.component<AudioSource>("Player/Ak47")->enabled());

  world.frames(1);
  ASSERT_EQ(ak.relaodNumber, 29);
  const double firstShot = now();
  const auto emptied = until([&] { return ak.relaodNumber == 0; }, 10.0);
  ASSERT_TRUE(emptied);
  const double thirtieth = now();
  // Thirty shots have 29 gaps of 0.2 s between them, which makes 5.8 s. The small allowance is for
  // rounding.
  EXPECT_GE(thirtieth - firstShot, 5.8 - 1e-3);
  // A re-arm lands after the frame's updates, so each interval may run into the next frame.
  EXPECT_LT(thirtieth - firstShot, 29 * (0.2 + 1.5 * frameTime));
  // Firing the last round does not start the reload by itself.
  EXPECT_FALSE(ak.reloading());

  // The next frame with the trigger still down starts the reload; the magazine is not spent yet.
  world.frames(1);
  EXPECT_TRUE(ak.reloading());
  EXPECT_EQ(log.count("ReloadingTime"), 1);
  EXPECT_EQ(read("Mags1"), 1);
  EXPECT_FALSE(world.component<AudioSource>("Player/Ak47")->enabled());
  EXPECT_TRUE(animator().getBool("Reload"));
  EXPECT_FLOAT_EQ(animator().layerWeight(4), 1.0f);
  // While reloading, the magazine on the gun is hidden and the one in the hand is shown; the end
  // of the reload swaps them back.
  EXPECT_FALSE(world.object("Player/MagOnGun")->activeSelf());
  EXPECT_TRUE(world.object("Player/MagInHand")->activeSelf());

  // Letting go of the aim button does not cancel it.
  ak.StopAiming();
  // The reload must still be running after about 3.9 s and be over within another 0.5 s, which
  // places its end near 4 s without tying the test to one exact frame.
  world.frames(static_cast<int>(3.9f / frameTime));
  EXPECT_TRUE(ak.reloading());
  EXPECT_EQ(read("Mags1"), 1);
  const auto reloaded = until([&] { return !ak.reloading(); }, 0.5);
  ASSERT_TRUE(reloaded);
  // The spare is taken only now, when the rounds arrive, so the stock and the rounds change
  // together.
  EXPECT_EQ(read("Mags1"), 0);
  EXPECT_EQ(ak.relaodNumber, 30);
  EXPECT_EQ(label("BulletsLabel"), "30");
  EXPECT_EQ(label("MagsLabel"), "0");
  EXPECT_FALSE(animator().getBool("Reload"));
  EXPECT_FLOAT_EQ(animator().layerWeight(4), 0.0f)
      << "a long gun's reload end leaves the layers as aiming left them";
  EXPECT_FLOAT_EQ(animator().layerWeight(3), 0.0f);
  EXPECT_TRUE(world.object("Player/MagOnGun")->activeSelf());
  EXPECT_FALSE(world.object("Player/MagInHand")->activeSelf());

  // The trigger is still down: aiming again, fire resumes by itself.
  ak.AimingNow();
  // StartAK is not called again: the held trigger outlasted both the reload and the pause in
  // aiming.
  world.frames(2);
  EXPECT_LT(ak.relaodNumber, 30);
}

// With two rounds left the gun is empty after about 0.2 s, and the held trigger then keeps asking
// for more. The stock must come out exactly as it went in, so -1 is neither lowered to -2 nor put
// back to 0.
TEST_F(FirearmsTest, AnEmptyLongGunWithoutSparesClicksAndNeverReloads) {
  // -1 is what an old profile may hold after the fault this guards against: it counts as none.
  for (int stock : {0, -1}) {
    SCOPED_TRACE(stock);
    TestWorld::FreshProfile();
    boot({{"Mags1", stock}, {"BulletNumber1", 2}});
    selector().Ak47Select();
    world.frames(1);
    GunFire& ak = gun("Ak47");
    ak.AimingNow();
    ak.StartAK();
    const int clicksBefore = world->system<AudioSystem>()->countPlays("empty_gun");
    // 1.5 s covers both shots and leaves the gun empty for over a second, yet stays inside the 3 s
    // between clicks, so exactly one click is due.
    world.frames(90);
    EXPECT_EQ(ak.relaodNumber, 0);
    EXPECT_FALSE(ak.reloading());
    EXPECT_EQ(log.count("ReloadingTime"), 0);
    EXPECT_EQ(read("Mags1"), stock);
    EXPECT_FALSE(world.component<AudioSource>("Player/Ak47")->enabled());
    EXPECT_EQ(world->system<AudioSystem>()->countPlays("empty_gun") - clicksBefore, 1);  // one click per 3 s
    // The log carries over into the next round of the loop, where a leftover line would upset the
    // count.
    log.clear();
  }
}

// The pistol's reload outlives a switch to the AK-47 and must still take from Mags0. If it went by
// the weapon selected when it ends, it would bring Mags1 from 0 down to -1 and leave Mags0 at 1.
TEST_F(FirearmsTest, SwitchingWeaponsMidReloadSpendsTheReloadingWeaponsMagazine) {
  boot({{"Weapon1", 1}, {"Mags0", 2}, {"Weapon2", 1}, {"Mags1", 0}, {"BulletNumber1", 30}});
  GunFire& pistolGun = gun("Pistol");
  ASSERT_EQ(pistolGun.relaodNumber, 6);
  ASSERT_EQ(read("Mags0"), 1);
  pistolGun.AimingNow();
  for (int shot = 0; shot < 6; ++shot) {
    pistolGun.PistolFire();
    world.frames(40);  // past the pistol's 0.6 s
  }
  ASSERT_EQ(pistolGun.relaodNumber, 0);
  // The seventh pull, on an empty magazine, starts the pistol's reload; the sixth shot alone does
  // not.
  pistolGun.PistolFire();
  EXPECT_TRUE(pistolGun.reloading());
  // The digits match the state at this pull: one spare left and no rounds in the gun.
  EXPECT_TRUE(log.contains("Playerprefs1"));
  EXPECT_TRUE(log.contains("reloadNumber0"));

  world.frames(60);
  // The switch comes one second into the reload. Selecting another weapon hides the pistol's
  // object, and the reload has to finish all the same.
  selector().Ak47Select();
  world.frames(1);
  GunFire& ak = gun("Ak47");
  // With no spare in Mags1 the AK-47 starts on the 30 rounds stored in the profile, so its stock
  // is already 0 when the pistol's reload ends.
  EXPECT_EQ(ak.relaodNumber, 30);
  world.frames(static_cast<int>(3.5f / frameTime));
  EXPECT_FALSE(pistolGun.reloading());
  EXPECT_EQ(read("Mags0"), 0) << "the pistol's reload takes the pistol's magazine";
  EXPECT_EQ(read("Mags1"), 0) << "and leaves the AK-47's alone";

  // The AK-47, with no spare, empties and stops: no reload that never ends.
  ak.AimingNow();
  ak.StartAK();
  // Thirty rounds take about 6 s, so 8 s leaves time for a wrong reload to show itself.
  world.frames(static_cast<int>(8.0f / frameTime));
  EXPECT_EQ(ak.relaodNumber, 0);
  EXPECT_FALSE(ak.reloading());
  EXPECT_EQ(read("Mags1"), 0);
  // The one line is from the pistol's reload earlier; the AK-47 has added none.
  EXPECT_EQ(log.count("ReloadingTime"), 1);

  // A pistol with no spare left logs and does nothing.
  selector().PistolSelect();
  world.frames(1);
  pistolGun.AimingNow();
  // Set directly instead of firing the refilled magazine empty again.
  pistolGun.relaodNumber = 0;
  pistolGun.PistolFire();
  EXPECT_FALSE(pistolGun.reloading());
  EXPECT_TRUE(log.contains("Playerprefs0"));
  EXPECT_EQ(read("Mags0"), 0);
}

TEST_F(FirearmsTest, PausingHoldsEveryTrigger) {
  boot({{"Weapon1", 1}, {"Mags0", 1}, {"Weapon3", 1}, {"Mags2", 1}});
  selector().Mp5Select();
  world.frames(1);
  GunFire& mp5 = gun("Mp5");
  mp5.AimingNow();
  // StartAK holds the trigger for this weapon too; from here on the frames do the firing, with no
  // further calls.
  mp5.StartAK();
  // Re-armed at the first chance: never more than a shot a frame, and a shot every other frame at least.
  world.frames(10);
  // The MP5 re-arms faster than a frame lasts, so the frame rate sets its pace: ten frames give
  // from 5 to 10 shots.
  EXPECT_LE(30 - mp5.relaodNumber, 10);
  EXPECT_GE(30 - mp5.relaodNumber, 5);

  // A pause is the flag together with a tiny time scale, so both have to be set here and both
  // undone below.
  GameManager::GamePaused = true;
  world->time().timeScale = 1e-5f;
  const int held = mp5.relaodNumber;
  world.frames(60);
  EXPECT_EQ(mp5.relaodNumber, held);
  // A direct call is tried as well, because the held trigger and a fresh pull must both respect
  // the pause.
  mp5.Fire();
  EXPECT_EQ(mp5.relaodNumber, held);

  GameManager::GamePaused = false;
  world->time().timeScale = 1.0f;
  world.frames(4);
  // The trigger was never released, so firing goes on without another StartAK.
  EXPECT_LT(mp5.relaodNumber, held);
}

TEST_F(FirearmsTest, AShotNeedsAimingAnArmedWeaponAndNoReload) {
  boot({{"Mags0", 1}});
  GunFire& pistolGun = gun("Pistol");
  pistolGun.PistolFire();
  EXPECT_EQ(pistolGun.relaodNumber, 6) << "not aiming";
  pistolGun.AimingNow();
  pistolGun.PistolFire();
  EXPECT_EQ(pistolGun.relaodNumber, 5);
  EXPECT_TRUE(animator().getBool("Shoot"));
  pistolGun.PistolFire();
  EXPECT_EQ(pistolGun.relaodNumber, 5) << "not re-armed yet";
  world.frames(static_cast<int>(0.55f / frameTime));
  pistolGun.PistolFire();
  EXPECT_EQ(pistolGun.relaodNumber, 5);
  world.frames(static_cast<int>(0.1f / frameTime));
  EXPECT_FALSE(animator().getBool("Shoot"));
  pistolGun.PistolFire();
  EXPECT_EQ(pistolGun.relaodNumber, 4);
  // Sounds and bullets are counted too, so a refused pull that still made a noise or spawned a
  // bullet would be caught.
  EXPECT_EQ(world->system<AudioSystem>()->countPlays("pistol_shot"), 2);
  EXPECT_EQ(count("Bullet"), 2);
  world.frames(static_cast<int>(5.1f / frameTime));
  EXPECT_EQ(count("Bullet"), 0) << "bullets go after 5 s";
}

// ---- Aim lock ----------------------------------------------------------------------------------

std::string Box(const std::string& name, const std::string& tag, float z) {
  // The collider is centred 1.5 above the object, at the camera's height, and reaches 1 out each
  // way. The line of sight therefore meets the box at z - 1: a box at 10 is hit at (0, 1.5, 9).
  // Name and tag go into the JSON unescaped, so they must not contain quotes.
  return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [0, 0, )" + std::to_string(z) +
         R"(], "components": [{"type": "BoxCollider", "size": [2, 2, 2], "center": [0, 1.5, 0]}]})";
}

// The line of sight has three outcomes: a lockable tag sets the lock, another object clears it,
// and hitting nothing leaves it alone. Both the flag and the target are checked, since they have
// to change together.
TEST_F(FirearmsTest, AimLockFollowsCharactersAndCarsAndDropsOnAnythingElse) {
  struct LockCase {
    const char* tag;
    bool locks;
  };
  const LockCase cases[] = {{"Human", true},       {"Human2", true},  {"Target", true},
                            {"OpponentCar", true}, {"Barrel", false}, {"Untagged", false}};
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.tag);
    boot({}, Box("Thing", c.tag, 10));
    GunFire& pistolGun = gun("Pistol");
    camera().lockTarget = world.object("Player");  // a stale lock the scan must replace
    pistolGun.AimingNow();
    EXPECT_FLOAT_EQ(camera().xMouseSensitivity, 1.3f);
    EXPECT_FLOAT_EQ(camera().yMouseSensitivity, 1.3f);
    EXPECT_FLOAT_EQ(animator().layerWeight(3), 1.0f);
    EXPECT_FLOAT_EQ(animator().layerWeight(4), 0.0f);
    // The scan runs with the frames, not inside AimingNow, so the lock cannot be checked before
    // stepping.
    world.frames(2);
    EXPECT_EQ(camera().lockCamera, c.locks);
    EXPECT_EQ(camera().lockTarget.get(), c.locks ? world.object("Thing") : nullptr);
  }

  // Nothing in the line of sight leaves the lock as it was; letting go clears it and stops the scan.
  boot({}, Box("Walker", "Human", 10));
  GunFire& pistolGun = gun("Pistol");
  pistolGun.AimingNow();
  world.frames(2);
  ASSERT_TRUE(camera().lockCamera);
  // At x 50 the box spans 49 to 51, far off the line of sight, and nothing else stands there.
  world.object("Walker")->setPosition({50, 0, 10});
  world.frames(3);
  EXPECT_TRUE(camera().lockCamera);
  EXPECT_EQ(camera().lockTarget.get(), world.object("Walker"));
  pistolGun.StopAiming();
  EXPECT_FALSE(GunFire::aiming);
  EXPECT_FALSE(camera().lockCamera);
  EXPECT_EQ(camera().lockTarget.get(), nullptr);
  EXPECT_FLOAT_EQ(camera().xMouseSensitivity, 7.0f);
  EXPECT_FLOAT_EQ(animator().layerWeight(3), 0.0f);
  // Back in the line of sight, the walker would be locked again if the scan were still running.
  world.object("Walker")->setPosition({0, 0, 10});
  world.frames(3);
  EXPECT_FALSE(camera().lockCamera);
}

// ---- What a shot reaches -----------------------------------------------------------------------

TEST_F(FirearmsTest, TheHitTableByTagAndScene) {
  // Where the blood appears: at the position of the object that was hit, or at the point where the
  // shot met its collider.
  enum class Blood { None, AtObject, AtHitPoint };
  struct HitCase {
    const char* scene;
    const char* tag;
    const char* name;
    const char* receiver;  // the component the shot looks for; none for a tag that takes no shots
    Blood blood;
  };
  // Tag, scene and name together choose the receiver. Human gives AICharacterControl even in
  // Level12. Human2 and Target give EnemyAI in Level9, Level12 and Level14 but MovingOnTerrain in
  // the other scenes listed, and an object named BossLevel12 gets MovingOnTerrain even in Level9
  // and Level12.
  const HitCase cases[] = {
      {"Level3", "Human", "Walker", "AICharacterControl", Blood::AtObject},
      {"Level12", "Human", "Walker", "AICharacterControl", Blood::AtObject},
      {"Level3", "Human2", "Enemy", "MovingOnTerrain", Blood::AtObject},
      {"Level7", "Target", "Target", "MovingOnTerrain", Blood::AtObject},
      {"Level3", "Target", "BossLevel12", "MovingOnTerrain", Blood::AtObject},
      {"Level9", "Human2", "Enemy", "EnemyAI", Blood::AtHitPoint},
      {"Level12", "Target", "Enemy", "EnemyAI", Blood::AtHitPoint},
      {"Level14", "Human2", "Enemy", "EnemyAI", Blood::AtHitPoint},
      {"Level12", "Target", "BossLevel12", "MovingOnTerrain", Blood::AtObject},
      {"Level9", "Human2", "BossLevel12", "MovingOnTerrain", Blood::AtObject},
      {"Level3", "Barrel", "Barrel", "DestroyingBuilding", Blood::None},
      {"Level3", "OpponentCar", "Car", "DestroyCar", Blood::None},
      {"Level3", "Untagged", "Wall", nullptr, Blood::None},
      {"Level3", "Human", "Walker", nullptr, Blood::None},  // out of reach: nothing hit
  };
  for (const HitCase& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.tag + " " + c.name);
    TestWorld::FreshProfile();
    // The checks search the whole log, so a line from an earlier case would count for this one.
    log.clear();
    // A case without a receiver is either an untagged wall, hit at the usual distance, or a target
    // put at 3000 to be beyond the shot's reach.
    const bool reachable = c.receiver || std::string(c.tag) == "Untagged";
    boot({{"Mags0", 1}}, Box(c.name, c.tag, reachable ? 10 : 3000), c.scene);
    GunFire& pistolGun = gun("Pistol");
    pistolGun.AimingNow();
    pistolGun.PistolFire();
    // A round is spent whatever the shot meets, even when it meets nothing.
    ASSERT_EQ(pistolGun.relaodNumber, 5);
    // The boxes carry only a collider, so the lookup fails and the logged complaint names the
    // component that was wanted. That shows the choice without building real enemies or cars.
    const std::string missing =
        std::string("GunFire: no ") + (c.receiver ? c.receiver : "") + " on " + c.name;
    EXPECT_EQ(log.contains(missing), c.receiver != nullptr);
    // Without a receiver the full text above has a gap where the name belongs, so the prefix alone
    // is what proves that nothing was looked for.
    EXPECT_EQ(log.contains("GunFire: no "), c.receiver != nullptr);
    EXPECT_EQ(count("Blood"), c.blood == Blood::None ? 0 : 1);
    if (SceneObject* blood = world->find("Blood")) {
      // The object stands at (0, 0, 10), and its near face meets the line of sight at (0, 1.5, 9).
      const glm::vec3 expected = c.blood == Blood::AtObject ? glm::vec3(0, 0, 10) : glm::vec3(0, 1.5f, 9);
      EXPECT_LT(glm::distance(blood->position(), expected), 1e-3f);
    }
    world.frames(static_cast<int>(3.1f / frameTime));
    EXPECT_EQ(count("Blood"), 0) << "the blood goes after 3 s";
  }
}

TEST_F(FirearmsTest, TheAimLooksThroughThePlayerCarryingTheWeapon) {
  boot({{"Mags0", 1}}, Box("Walker", "Human", 10));
  SceneObject& player = *world.object("Player");
  player.setPosition({0, 0, 2});  // between the camera and the walker
  auto& capsule = player.addComponent<CapsuleCollider>();
  capsule.center = {0, 0.9f, 0};
  world.frames(1);
  GunFire& pistolGun = gun("Pistol");
  pistolGun.AimingNow();
  world.frames(2);
  // The lock shows that the scan passes the player, and the log line below shows the same for the
  // shot.
  EXPECT_EQ(camera().lockTarget.get(), world.object("Walker"));
  pistolGun.PistolFire();
  EXPECT_TRUE(log.contains("GunFire: no AICharacterControl on Walker"));
}

// The collider and the tag sit on the child, while DestroyCar sits on its untagged parent, so the
// lookup has to climb from the part that was hit.
TEST_F(FirearmsTest, ACarTakesTheShotOnTheBodyPartOrTheCarAbove) {
  boot({{"Mags0", 1}},
       R"({"name": "BombCar", "position": [0, 0, 10], "components": [{"type": "DestroyCar", "damage": 10}],
      "children": [{"name": "Body", "tag": "OpponentCar", "components": [{"type": "BoxCollider", "size": [2, 2, 2],
        "center": [0, 1.5, 0]}]}]})");
  DestroyCar& car = *world.component<DestroyCar>("BombCar");
  GunFire& pistolGun = gun("Pistol");
  pistolGun.AimingNow();
  pistolGun.PistolFire();
  EXPECT_TRUE(car.blownUp());
  // No complaint means the component was found, not that the car blew up for some other reason.
  EXPECT_FALSE(log.contains("GunFire: no "));
}

// The bullet flies from the muzzle to the hit point. When the two coincide that way has no length
// and cannot be normalised, so the aim's direction has to stand in. The last case starts at (0,
// 5.5, 1) and heads for (0, 1.5, 5), a way of (0, -4, 4).
TEST_F(FirearmsTest, TheBulletAlwaysHasAWayEvenFromTheHitPointItself) {
  struct WayCase {
    const char* name;
    std::string targets;
    glm::vec3 muzzle;
    glm::vec3 way;
  };
  const WayCase cases[] = {
      // The wall's face at z 5 is where the muzzle sits: the bullet takes the aim's way.
      {"muzzle at the hit point", Box("Wall", "Untagged", 6), {0, 1.5f, 5}, {0, 0, 1}},
      {"muzzle beside the aim", Box("Wall", "Untagged", 6), {0, 1.5f, 0}, {0, 0, 1}},
      {"nothing hit: toward the ray's far end", "", {0, 1.5f, 0}, {0, 0, 1}},
      {"muzzle off the aim line",
       Box("Wall", "Untagged", 6),
       {0, 1.5f + 4, 1},
       glm::normalize(glm::vec3(0, -4, 4))},
  };
  for (const WayCase& c : cases) {
    SCOPED_TRACE(c.name);
    boot({{"Mags0", 1}}, c.targets);
    world.object("Player/Pistol/Muzzle")->setPosition(c.muzzle);
    GunFire& pistolGun = gun("Pistol");
    pistolGun.AimingNow();
    pistolGun.PistolFire();
    SceneObject* shot = world->find("Bullet");
    ASSERT_NE(shot, nullptr);
    // Read before any frame runs, so this is the launch velocity, untouched by physics.
    const glm::vec3 v = shot->getComponent<Rigidbody>()->velocity();
    // Comes first so that a broken direction shows up as such, not as a wrong speed or way.
    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    // The speed is the same however far the hit point is from the muzzle.
    EXPECT_NEAR(glm::length(v), 200.0f, 1e-2f);
    EXPECT_LT(glm::distance(glm::normalize(v), c.way), 1e-3f);
  }
}

// ---- Weapon selection --------------------------------------------------------------------------

TEST_F(FirearmsTest, SelectingShowsOneWeaponWithItsControlsAndSwitchesTheAimLayerOnlyWhileAiming) {
  // One weapon owned and one not, so both states of the inventory pictures are seen: index 0 of
  // each pair is the "No" picture, index 1 the "Yes" one.
  boot({{"Weapon1", 1}, {"Weapon2", 0}});
  EXPECT_TRUE(world.object("PistolYes")->activeSelf());
  EXPECT_FALSE(world.object("PistolNo")->activeSelf());
  EXPECT_TRUE(world.object("AkNo")->activeSelf());
  EXPECT_FALSE(world.object("AkYes")->activeSelf());
  EXPECT_FALSE(log.contains("Im Herer"));

  selector().Mp5Select();
  // The choice is in the profile at once, without waiting for a frame.
  EXPECT_EQ(read("GunSelect"), 2);
  for (const char* path : {"Player/Pistol", "Player/Ak47", "Player/Rpg", "Aim0", "Fire1", "Fire3"})
    EXPECT_FALSE(world.object(path)->activeSelf()) << path;
  for (const char* path : {"Player/Mp5", "Aim2", "Fire2"})
    EXPECT_TRUE(world.object(path)->activeSelf()) << path;
  EXPECT_FLOAT_EQ(animator().layerWeight(3), 0.0f) << "not aiming: layers untouched";
  EXPECT_FLOAT_EQ(animator().layerWeight(4), 0.0f);
  EXPECT_EQ(lines("0"), 0);

  world.frames(1);
  gun("Mp5").AimingNow();
  EXPECT_FLOAT_EQ(animator().layerWeight(4), 1.0f);
  // Switching while aiming hands the weight from the rifle layer to the pistol layer in the same
  // call.
  selector().PistolSelect();
  EXPECT_FLOAT_EQ(animator().layerWeight(3), 1.0f);
  EXPECT_FLOAT_EQ(animator().layerWeight(4), 0.0f);
  // Counted over everything logged since the boot. Whole lines are compared, because a digit can
  // also turn up inside a longer message.
  for (const char* index : {"1", "2", "3"}) EXPECT_EQ(lines(index), 1) << index;
  EXPECT_EQ(lines("0"), 0);
  selector().oneOtherGun();
  // oneOtherGun picks index 3, the RPG, which shares the rifle's aim layer.
  EXPECT_EQ(read("GunSelect"), 3);
  EXPECT_TRUE(world.object("Player/Rpg")->activeSelf());
  EXPECT_FLOAT_EQ(animator().layerWeight(4), 1.0f);
}

// The AK-47 is marked as owned only after the scene has started, so the panel has to read the
// profile when it opens, not once at the start.
TEST_F(FirearmsTest, TheSelectionPanelOpensWithTheOwnedWeaponsShown) {
  boot(
      {},
      R"({"name": "GunPanel", "components": [{"type": "Animator", "controller": {"parameters": [{"name": "Open", "type": "bool"}],
      "layers": [{"states": [{"name": "Closed"}]}]}}, {"type": "GunDialogue", "Ak47Image": ["panelAkNo", "panelAkYes"]}]},
    {"id": "panelAkNo", "name": "PanelAkNo"}, {"id": "panelAkYes", "name": "PanelAkYes", "active": false})");
  GunDialogue& panel = *world.component<GunDialogue>("GunPanel");
  ProfileStore::WriteInt("Weapon2", 1);
  panel.SelectingGuns();
  EXPECT_TRUE(world.component<Animator>("GunPanel")->getBool("Open"));
  EXPECT_TRUE(world.object("PanelAkYes")->activeSelf());
  EXPECT_FALSE(world.object("PanelAkNo")->activeSelf());
  EXPECT_TRUE(log.contains("Im Herer"));
  panel.CloseSelection();
  EXPECT_FALSE(world.component<Animator>("GunPanel")->getBool("Open"));
}

// ---- The pistol pick-up ------------------------------------------------------------------------

constexpr const char* pickUpScene = R"({"objects": [
  {"name": "Player", "tag": "Player", "position": [0, 0, -3], "components": [
    {"type": "Rigidbody", "useGravity": false, "constraints": 112}, {"type": "CapsuleCollider", "center": [0, 1, 0]},
    {"type": "UpdateMapPoints", "pointActive": "arrow"}]},
  {"id": "arrow", "name": "Arrow", "active": false},
  {"name": "Walker", "position": [6, 0, 0], "components": [{"type": "Rigidbody", "useGravity": false, "constraints": 112},
    {"type": "CapsuleCollider", "center": [0, 1, 0]}]},
  {"name": "Notice", "tag": "EscapeText", "active": %NOTICE%, "components": [{"type": "Animator",
    "controller": {"parameters": [{"name": "DisplayText", "type": "bool"}], "layers": [{"states": [{"name": "Hidden"}]}]}}]},
  {"name": "PistolPickUp", "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
    {"type": "BoxCollider", "size": [1, 1, 1], "center": [0, 0.5, 0]}, {"type": "PickPistol"}]}]})";

// Every pick-up adds two magazines to the stock and leaves the pistol owned, so 3 become 5. Two
// things vary: the map arrow comes on only in Level4, and the hidden notice is shown again only if
// the pistol was already owned.
TEST(PistolPickUp, GivesThePistolOrTwoMagazinesAndGoes) {
  struct PickCase {
    const char* name;
    const char* scene;
    int owned;
    int mags;
    int magsAfter;
    bool routeMoves;
  };
  const PickCase cases[] = {
      {"first pistol, in Level4", "Level4", 0, 0, 2, true},
      {"already owned", "Level4", 1, 3, 5, true},
      {"another mission", "Level6", 0, 1, 3, false},
  };
  for (const PickCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld world{{.game = true}};
    // Both keys are written in every case, zeros included, so no case depends on what the store
    // held before.
    ProfileStore::WriteInt("Weapon1", c.owned);
    ProfileStore::WriteInt("Mags0", c.mags);
    std::string text = pickUpScene;
    // The notice is found by its tag, so it must be active at the start; an owned pistol shows it again.
    text.replace(text.find("%NOTICE%"), 8, "true");
    world.setBuildList({{c.scene, world.writeFile("pick.json", text)}});
    world.switchScene(0);
    world.frames(1);
    int valueLines = 0;
    for (const std::string& line : world.log().lines()) valueLines += line == std::to_string(c.owned) ? 1 : 0;
    EXPECT_GE(valueLines, 1) << "the owned flag is logged every frame";
    // Hidden now, after the start has found it, so that the last checks can tell whether the
    // pick-up showed it again.
    world.object("Notice")->setActive(false);

    // Someone else walking into it takes nothing.
    world.component<Rigidbody>("Walker")->setVelocity({-6, 0, 0});
    world.frames(90);
    ASSERT_NE(world.object("PistolPickUp"), nullptr);
    EXPECT_EQ(ProfileStore::ReadInt("Mags0"), c.mags);

    world.component<Rigidbody>("Walker")->setVelocity({0, 0, 0});
    // Moved well away, so that only the player can touch the pick-up from here on.
    world.object("Walker")->setPosition({20, 0, 0});
    // From z -3 at 4 units a second the player gets to the box, whose near face is at z -0.5,
    // before the second is over.
    world.component<Rigidbody>("Player")->setVelocity({0, 0, 4});
    world.frames(60);
    EXPECT_EQ(world.object("PistolPickUp"), nullptr);
    EXPECT_EQ(ProfileStore::ReadInt("Weapon1"), 1);
    EXPECT_EQ(ProfileStore::ReadInt("Mags0"), c.magsAfter);
    // The animator's flag is set in every case, even when the notice itself stays hidden.
    EXPECT_TRUE(world.component<Animator>("Notice")->getBool("DisplayText"));
    EXPECT_EQ(world.object("Notice")->activeSelf(), c.owned != 0);
    EXPECT_EQ(world.object("Arrow")->activeSelf(), c.routeMoves);
  }
}

}  // namespace
}  // namespace cm
