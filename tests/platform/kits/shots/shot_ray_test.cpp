// Shots as ray casts: what the layers let through, walls in the line of fire, range, the bullet's way.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/core/rotation_math.h"
#include "platform/kits/shots/shot_ray.h"
#include "platform/media/camera.h"
#include "platform/physics/collider.h"
#include "support/harness.h"

namespace cm {
namespace {

// Casts shot rays at boxes placed at known distances and checks what was hit, where, and which way
// the bullet leaves. A ray carries its own mask, trigger rule, range and shooter; casting it
// against the engine gives a result with the hit and a landing point. When a muzzle position is
// passed to the cast, the ray still decides what is hit, and the muzzle only sets the bullet's
// direction. The fixture's box helper builds the targets, and a destroyed box is followed by a
// frame before the next cast.
bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct ShotTest : ::testing::Test {
  SceneObject& box(const char* name, glm::vec3 at, glm::vec3 size, int layer = Layers::Default) {
    SceneObject& o = engine.createObject(name);
    o.setPosition(at);
    o.setLayer(layer);
    o.addComponent<BoxCollider>().size = size;
    return o;
  }
  TestWorld world{{.frameTime = 0.02f}};
  Engine& engine = world.engine();
};

TEST_F(ShotTest, TheFirstSolidColliderOnAShootableLayerTakesTheShot) {
  // The box spans y 0 to 2 and z 19.5 to 20.5, so its front face gives the 19.5 expected below.
  // The shot flies level at y 2, right along the top edge, so a lower box would be missed.
  SceneObject& player = box("Player", {0, 1, 20}, {1, 2, 1});
  struct Case {
    const char* name;
    int layer;
    bool trigger;
    // One bit per layer: the last case clears bit 9 to let the shot through a wall on layer 9.
    std::uint32_t mask;
    TriggerQuery triggers;
    // When false, the shot has to go on and hit the player behind the wall, so each case ends in a
    // hit.
    bool blocks;
  };
  const Case cases[] = {
      {"a wall on the default layer", Layers::Default, false, defaultRaycastMask, TriggerQuery::Ignore, true},
      {"a wall on the water layer", Layers::Water, false, defaultRaycastMask, TriggerQuery::Ignore, true},
      {"a wall on the UI layer", Layers::UI, false, defaultRaycastMask, TriggerQuery::Ignore, true},
      {"a wall on a layer of the game's own", 9, false, defaultRaycastMask, TriggerQuery::Ignore, true},
      {"a wall on Ignore Raycast", Layers::IgnoreRaycast, false, defaultRaycastMask, TriggerQuery::Ignore,
       false},
      {"a trigger volume", Layers::Default, true, defaultRaycastMask, TriggerQuery::Ignore, false},
      {"a trigger volume, asked for", Layers::Default, true, defaultRaycastMask, TriggerQuery::Hit, true},
      {"Ignore Raycast, asked for", Layers::IgnoreRaycast, false, allLayers, TriggerQuery::Ignore, true},
      {"a mask without the wall's layer", 9, false, defaultRaycastMask & ~(1u << 9), TriggerQuery::Ignore,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& wall = box("Wall", {0, 1, 10}, {4, 4, 1}, c.layer);
    wall.getComponent<BoxCollider>()->setTrigger(c.trigger);
    // A shooter's muzzle aimed two units above the player's feet, as the hostile pistols aim.
    ShotRay ray = ShotRay::Toward({0, 2, 0}, player.position() + glm::vec3(0, 1, 0), {0, 0, 1});
    ray.mask = c.mask;
    ray.triggers = c.triggers;
    const ShotHit shot = ray.cast(engine);
    ASSERT_TRUE(shot.hit);
    EXPECT_EQ(shot.object, c.blocks ? &wall : &player);
    EXPECT_NEAR(shot.distance, c.blocks ? 9.5f : 19.5f, 1e-3f);
    EXPECT_NEAR(shot.point.z, c.blocks ? 9.5f : 19.5f, 1e-3f);
    EXPECT_NEAR(shot.normal.z, -1.0f, 1e-3f);
    EXPECT_EQ(shot.landing, shot.point);
    // Each case builds its own wall in the same place; the old one has to be gone, hence the frame
    // that follows, or it would take the next case's shot.
    engine.destroy(wall);
    world.frames(1);
  }
}

TEST_F(ShotTest, TheBulletLeavesTheMuzzleTowardWhatTheAimRayHit) {
  SceneObject& target = box("Target", {0, 1, 30}, {2, 2, 2});
  // The camera aims from behind the shoulder; the muzzle sits to its right and lower.
  const ShotRay aim({0, 1.5f, -5}, {0, -0.5f / 34.0f, 1});
  const glm::vec3 muzzle(0.6f, 1.2f, -4);
  // The aim drops 0.5 over the 34 units from z -5 to the target's front face at z 29, so it lands
  // near (0, 1, 29). The muzzle at x 0.6 doesn't shift that point; the bullet's direction runs
  // from the muzzle to it, hence the negative x.
  const ShotHit shot = aim.cast(engine, muzzle);
  ASSERT_TRUE(shot.hit);
  EXPECT_EQ(shot.object, &target);
  EXPECT_EQ(shot.collider, target.getComponent<BoxCollider>());
  EXPECT_NEAR(glm::length(shot.direction), 1.0f, 1e-5f);
  EXPECT_GT(glm::dot(shot.direction, glm::normalize(shot.point - muzzle)), 0.99999f);
  EXPECT_LT(shot.direction.x, 0.0f) << "converges on the aim point from the right";

  // Nothing hit: the far end of the ray is where the bullet heads.
  const ShotRay away({0, 1.5f, -5}, {0, 0, -1});
  const ShotHit miss = away.cast(engine, muzzle);
  EXPECT_FALSE(miss.hit);
  EXPECT_EQ(miss.object, nullptr);
  // With no hit the landing is the origin plus the full range of 2000 along the ray: -5 - 2000 =
  // -2005.
  EXPECT_NEAR(glm::distance(miss.landing, glm::vec3(0, 1.5f, -2005)), 0.0f, 1e-2f);
  EXPECT_GT(glm::dot(miss.direction, glm::vec3(0, 0, -1)), 0.9999f);
}

TEST_F(ShotTest, ShotsReachTwoThousandUnitsAndNoFurther) {
  box("Near", {0, 0, 1990}, {2, 2, 1});
  // Set 5 units aside so that the near box, which spans x -1 to 1, can't stop the second ray. Its
  // front face is at 2009.5, beyond the range, while the near one's is at 1989.5.
  box("Far", {5, 0, 2010}, {2, 2, 1});
  const ShotHit near = ShotRay({0, 0, 0}, {0, 0, 1}).cast(engine);
  ASSERT_TRUE(near.hit);
  EXPECT_NEAR(near.distance, 1989.5f, 1e-2f);
  const ShotHit far = ShotRay({5, 0, 0}, {0, 0, 1}).cast(engine);
  EXPECT_FALSE(far.hit);
  EXPECT_NEAR(far.landing.z, 2000.0f, 1e-2f);
}

TEST_F(ShotTest, TheDirectionIsDefinedWhenTheHitPointIsAtTheMuzzle) {
  box("Wall", {0, 1, 10}, {4, 4, 1});
  const ShotRay aim({0, 1, -5}, {0, 0, 2});  // not unit: the ray makes it so
  EXPECT_EQ(aim.direction(), glm::vec3(0, 0, 1));
  // The muzzle is pressed against the wall exactly where the aim ray meets it.
  const ShotHit shot = aim.cast(engine, {0, 1, 9.5f});
  ASSERT_TRUE(shot.hit);
  EXPECT_NEAR(glm::distance(shot.point, glm::vec3(0, 1, 9.5f)), 0.0f, 1e-4f);
  // Muzzle and hit point coincide, so the vector between them has no length, and normalising it
  // would give values that are not numbers. The aim ray's own direction is expected instead.
  ASSERT_TRUE(Finite(shot.direction));
  EXPECT_NEAR(glm::distance(shot.direction, glm::vec3(0, 0, 1)), 0.0f, 1e-3f);

  // A muzzle ray cast from inside the wall, and rays that have no way of their own.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    ShotRay ray;
    glm::vec3 direction;
  };
  // The third argument of Toward is the direction used when both points are the same. If that is
  // zero too, or a ray is built from a zero or not-a-number direction, the result is +z.
  const Case cases[] = {
      {"aim point at the muzzle: the fallback", ShotRay::Toward({0, 1, 0}, {0, 1, 0}, {1, 0, 0}), {1, 0, 0}},
      {"no fallback either: straight ahead", ShotRay::Toward({0, 1, 0}, {0, 1, 0}, {0, 0, 0}), {0, 0, 1}},
      {"zero direction", ShotRay({0, 1, 0}, {0, 0, 0}), {0, 0, 1}},
      {"direction not a number", ShotRay({0, 1, 0}, {nan, 0, 1}), {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.ray.direction(), c.direction);
    // The ray along +x passes the wall and the three along +z meet it, so the unit length is
    // checked for misses as well as hits.
    const ShotHit s = c.ray.cast(engine, c.ray.origin());
    EXPECT_TRUE(Finite(s.direction));
    EXPECT_NEAR(glm::length(s.direction), 1.0f, 1e-5f);
  }
  const ShotHit lost = ShotRay({nan, 0, 0}, {0, 0, 1}).cast(engine, {0, 0, 0});
  EXPECT_FALSE(lost.hit) << "an origin that is not a number casts nothing";
  EXPECT_TRUE(Finite(lost.direction));
}

// A camera behind a character aims through it: the shooter's own colliders, its children's too, are
// passed through and the next one takes the shot; anyone else's still does.
TEST_F(ShotTest, TheShooterAndWhatItCarriesAreShotThrough) {
  SceneObject& shooter = box("Shooter", {0, 1, 2}, {1, 2, 1});
  SceneObject& gun = box("Gun", {0, 1, 3}, {0.2f, 0.2f, 0.5f});
  // Being a child of the shooter is what lets the gun be passed through; only the shooter itself
  // is named on the ray.
  gun.setParent(&shooter);
  SceneObject& other = box("Bystander", {0, 1, 6}, {1, 2, 1});
  box("Wall", {0, 1, 10}, {4, 4, 1});
  ShotRay aim({0, 1, 0}, {0, 0, 1});
  EXPECT_EQ(aim.cast(engine).object, &shooter) << "by default nobody is passed through";
  aim.shooter = &shooter;
  EXPECT_EQ(aim.cast(engine).object, &other);
  engine.destroy(other);
  world.frames(1);
  const ShotHit shot = aim.cast(engine);
  ASSERT_TRUE(shot.hit);
  EXPECT_EQ(shot.object->name(), "Wall");
  EXPECT_NEAR(shot.distance, 9.5f, 1e-3f);
  // Shorter than the 9.5 to the wall but longer than the way to the shooter at 1.5, which must not
  // come back as a hit for want of another.
  aim.range = 8.0f;
  EXPECT_FALSE(aim.cast(engine).hit) << "only the shooter in reach: nothing hit";
}

TEST_F(ShotTest, TheScreenCentreRayAndAMuzzlesForwardAxisAimWhereTheyLook) {
  // Level with the camera and 12 units along +x from it, so only a ray that follows the 90 degree
  // turn meets it.
  SceneObject& target = box("Target", {12, 1, -5}, {1, 1, 1});
  SceneObject& view = engine.createObject("MainCamera");
  view.setPosition({0, 1, -5});
  view.setRotation(FromEuler({0, 90, 0}));  // looking along +x
  Camera& camera = view.addComponent<Camera>();
  const ShotRay centre = ShotRay::ScreenCentre(camera);
  EXPECT_GT(glm::dot(centre.direction(), glm::vec3(1, 0, 0)), 0.9999f);
  EXPECT_EQ(centre.cast(engine).object, &target);
  const ShotRay muzzle = ShotRay::Forward(view);
  EXPECT_EQ(muzzle.origin(), view.position());
  EXPECT_EQ(muzzle.cast(engine).object, &target);
}

}  // namespace
}  // namespace cm
