// The on-foot character: moving under input, stances that reframe the camera, damage and the ragdoll.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/rotation_math.h"
#include "platform/kits/character/character_camera.h"
#include "platform/kits/character/third_person_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "support/harness.h"

namespace cm {
namespace {

// Stands in for the game's camera and writes down what the character asks of it.
class CameraProbe : public Component, public CharacterCamera {
 public:
  static void Describe(TypeBuilder<CameraProbe>&) {}
  void RotateCamera(float x, float y) override { look.push_back({x, y}); }
  void Zoom(float v) override { zooms.push_back(v); }
  // A change that is not smooth gets the suffix " at once", so a test that expects the bare state
  // name also checks that the change was asked for as smooth.
  void ChangeState(const std::string& name, bool smooth) override {
    states.push_back(name + (smooth ? "" : " at once"));
  }
  // A null target is written down as "none", which keeps it visible in the list.
  void SetTarget(SceneObject* t) override { targets.push_back(t ? t->name() : "none"); }
  float pivotOffset() const override { return offset; }
  void setPivotOffset(float v) override { offset = v; }

  std::vector<glm::vec2> look;
  std::vector<float> zooms;
  std::vector<std::string> states, targets;
  // Starts away from zero, so tests can tell the offset being dropped to 0 when the character goes
  // down from it being put back afterwards.
  float offset = 1.6f;
};

// Builds a camera and a weightless player with a capsule, a body, the controller and a "Model"
// child, then runs one frame before the test acts. There is no ground here; a test that needs
// gravity adds its own and switches gravity on.
struct ControllerTest : ::testing::Test {
  void SetUp() override {
    ComponentRegistry::Global().add<CameraProbe>("CameraProbe");
    SceneObject& view = engine.createObject("View");
    // The pitch of 20 degrees is there to show that a tilted view does not push the walk into the
    // ground or slow it.
    view.setRotation(FromEuler({20.0f, 90.0f, 0.0f}));  // looking down along +x
    cam = &view.addComponent<CameraProbe>();
    player = &engine.createObject("Player");
    auto& capsule = player->addComponent<CapsuleCollider>();
    capsule.radius = 0.4f;
    capsule.height = 1.8f;
    capsule.center = {0, 0.9f, 0};
    body = &player->addComponent<Rigidbody>();
    body->useGravity = false;
    player->addComponent<ThirdPersonController>();
    controller = player->getComponent<ThirdPersonController>();
    engine.createObject("Model", player);
    frames(1);
  }
  void frames(int n) { world.frames(n); }
  float yaw() const { return EulerAngles(player->rotation()).y; }

  TestWorld world{{.frameTime = 0.02f}};
  Engine& engine = world.engine();
  CameraProbe* cam = nullptr;
  SceneObject* player = nullptr;
  Rigidbody* body = nullptr;
  ThirdPersonController* controller = nullptr;
};

TEST_F(ControllerTest, WalksAwayFromTheViewAtTheSpeedOfItsStanceAndFacesWhereItGoes) {
  struct Case {
    const char* name;
    const char* heldKey;  // besides forward
    bool crouch;
    float speed;
  };
  const Case cases[] = {
      {"walk", nullptr, false, 2.5f},
      {"run", "LeftShift", false, 5.5f},
      {"crouch", nullptr, true, 1.2f},
      {"crouch ignores run", "LeftShift", true, 1.2f},
  };
  for (const Case& c : cases) {
    // All cases share one player, so place, facing and stance are set again each time. Otherwise
    // the distance walked in one case would count in the next.
    player->setPosition(glm::vec3(0.0f));
    player->setRotation(glm::quat(1, 0, 0, 0));
    controller->SetCrouching(c.crouch);
    engine.input().setAxis("Vertical", 1.0f);
    if (c.heldKey) engine.input().holdKey(c.heldKey, true);
    // 50 frames of 0.02 s make one second, so the distance along x can be compared directly with
    // the speed. The 5 percent slack covers the start, when the body is still turning from 0 to 90
    // degrees.
    frames(50);  // one second
    engine.input().setAxis("Vertical", 0.0f);
    if (c.heldKey) engine.input().holdKey(c.heldKey, false);
    frames(1);
    const glm::vec3 p = player->position();
    // The view looks along +x, so forward input goes +x whatever the camera's pitch; the body never rolls.
    EXPECT_NEAR(p.x, c.speed, c.speed * 0.05f) << c.name;
    EXPECT_NEAR(p.z, 0.0f, 0.05f) << c.name;
    EXPECT_NEAR(p.y, 0.0f, 1e-3f) << c.name;
    EXPECT_NEAR(yaw(), 90.0f, 0.5f) << c.name;
    EXPECT_NEAR(body->velocity().x, 0.0f, 1e-3f) << c.name << ": stops when the input stops";
  }
  // Sideways input walks to the view's right (-z here) and turns that way over a few steps.
  engine.input().setAxis("Horizontal", 1.0f);
  // One frame must leave the yaw strictly between the old 90 and the new 180 degrees, which shows
  // a gradual turn and not a snap.
  frames(1);
  EXPECT_GT(yaw(), 90.0f);
  EXPECT_LT(yaw(), 180.0f);
  frames(30);
  EXPECT_NEAR(yaw(), 180.0f, 0.5f);
  // The last case left the character crouching, so it moves at 1.2 units a second. Over 31 frames,
  // or 0.62 s, that is about 0.74, enough to pass the 0.5 asked for.
  EXPECT_LT(player->position().z, -0.5f);
}

TEST_F(ControllerTest, JumpsOnlyFromTheGround) {
  SceneObject& ground = engine.createObject("Ground");
  // A box 1 high centred at -0.5 has its top at y = 0, level with the player's origin.
  ground.setPosition({0, -0.5f, 0});
  ground.addComponent<BoxCollider>().size = {20, 1, 20};
  body->setUseGravity(true);
  // Half a second to settle on the ground, since a jump is accepted only from there.
  frames(25);
  ASSERT_NEAR(player->position().y, 0.0f, 0.05f);
  engine.input().pressButton("Jump");
  frames(10);
  const float risen = player->position().y;
  EXPECT_GT(risen, 0.5f);
  const float rising = body->velocity().y;
  engine.input().pressButton("Jump");  // in the air: nothing
  frames(2);
  // The velocity has to be lower than before the second press. A second push would have raised it,
  // while gravity alone can only lower it.
  EXPECT_LT(body->velocity().y, rising);
  frames(60);
  EXPECT_NEAR(player->position().y, 0.0f, 0.05f);
}

TEST_F(ControllerTest, AimingFacesTheViewWithoutMoving) {
  // Starts facing away from the view, so the aim has to turn the body through a full 180 degrees.
  player->setRotation(FromEuler({0.0f, -90.0f, 0.0f}));
  engine.input().holdKey("Q", true);
  frames(40);
  EXPECT_NEAR(yaw(), 90.0f, 0.5f);
  EXPECT_NEAR(glm::length(player->position()), 0.0f, 1e-3f);
}

TEST_F(ControllerTest, FeedsLookAndZoomEveryFrameAndAsksForAStateOnEachChangeOfStance) {
  // The frame run in SetUp has already been written down by the probe, so the lists are emptied
  // before counting.
  cam->look.clear();
  cam->zooms.clear();
  engine.input().setAxis("Mouse X", 0.5f);
  engine.input().setAxis("Mouse ScrollWheel", -0.1f);
  frames(3);
  ASSERT_EQ(cam->look.size(), 3u);
  // Only "Mouse X" was set, so the second component stays 0. Three frames must give three calls,
  // even though the input does not change between them.
  EXPECT_EQ(cam->look.back(), glm::vec2(0.5f, 0.0f));
  EXPECT_EQ(cam->zooms, (std::vector<float>{-0.1f, -0.1f, -0.1f}));

  // A pressed button lasts one frame. The second frame shows that the stance does not flip back or
  // ask for its state again.
  auto press = [&](const char* button) {
    engine.input().pressButton(button);
    frames(2);
  };
  press("Crouch");  // Crouch
  engine.input().holdButton("Aim", true);
  frames(3);  // CrouchAim, once
  engine.input().holdButton("Aim", false);
  frames(1);                    // Crouch
  press("Crouch");              // Default
  controller->SetAiming(true);  // the firearm holds the aim
  frames(2);                    // Aim
  controller->SetAiming(false);
  frames(1);  // Default
  // The whole list is compared, so a state repeated on a frame without a change of stance would
  // fail as surely as a missing one.
  EXPECT_EQ(cam->states,
            (std::vector<std::string>{"Crouch", "CrouchAim", "Crouch", "Default", "Aim", "Default"}));

  // The top-down variant frames "Default" whatever the stance.
  cam->states.clear();
  controller->topDown = true;
  // The stance still changes here, to crouching and then to aiming while crouched, yet no state
  // may be asked for.
  press("Crouch");
  engine.input().holdButton("Aim", true);
  frames(2);
  EXPECT_TRUE(cam->states.empty());
}

TEST_F(ControllerTest, DamageLowersItsOwnHealthAndDeathLeavesItDown) {
  // Health starts at 100, so 30 leaves 70. The later hit of 500 must stop at 0 and not go
  // negative.
  player->sendMessage("TakeDamage", 30);
  EXPECT_EQ(controller->health(), 70);
  EXPECT_FALSE(controller->isDown());
  player->sendMessage("TakeDamage", 500);
  EXPECT_EQ(controller->health(), 0);
  EXPECT_TRUE(controller->isDead());
  EXPECT_TRUE(controller->isDown());
  // There is no ragdoll template here, so the camera is pointed at the player itself and its pivot
  // offset drops to 0.
  EXPECT_EQ(cam->targets, std::vector<std::string>{"Player"});
  EXPECT_EQ(cam->offset, 0.0f);
  // 250 frames are 5 s. A character that was only knocked down would be up again after three, so
  // staying down must come from being dead.
  frames(250);  // long past the get-up delay
  EXPECT_TRUE(controller->isDown());
  player->sendMessage("TakeDamage", 10);
  EXPECT_EQ(controller->health(), 0);
  // Down, it no longer walks.
  const glm::vec3 at = player->position();
  engine.input().setAxis("Vertical", 1.0f);
  frames(20);
  EXPECT_NEAR(glm::length(player->position() - at), 0.0f, 0.05f);
}

TEST_F(ControllerTest, WithoutACopyItsOwnBodyTopplesAndStandsUpAgain) {
  player->sendMessage("ActivateRagdoll");
  EXPECT_TRUE(controller->isDown());
  EXPECT_EQ(cam->offset, 0.0f);
  frames(20);
  // An up.y of 0.99 is a lean of about 8 degrees, so the body must have tipped by more than that
  // within 0.4 s.
  EXPECT_LT(player->up().y, 0.99f);  // not upright any more
  // With the 20 frames before, 170 frames make 3.4 s. Getting up restores the upright pose and the
  // camera offset of 1.6, and sets the target a second time.
  frames(150);                       // past the three-second delay
  EXPECT_FALSE(controller->isDown());
  EXPECT_NEAR(player->up().y, 1.0f, 1e-4f);
  EXPECT_NEAR(cam->offset, 1.6f, 1e-6f);
  EXPECT_EQ(cam->targets, (std::vector<std::string>{"Player", "Player"}));
}

TEST_F(ControllerTest, ACopyTakesItsPlaceWhileDownAndTheCameraFollowsTheCopysHips) {
  // Templates come from scene data, so this character comes from a scene file too.
  const std::string scene = R"({ "objects": [ { "name": "Hero", "position": [3, 0, 4], "components": [
      { "type": "CapsuleCollider" }, { "type": "Rigidbody", "useGravity": false },
      { "type": "ThirdPersonController", "ragdoll": "body", "ragdollFollow": "Hips", "getUpDelay": 1 } ],
      "children": [ { "name": "Model" } ] } ],
    "templates": [ { "id": "body", "name": "Ragdoll", "children": [ { "name": "Hips", "position": [0, 1, 0] } ] } ] })";
  SceneObject* hero = world.loadText(scene, "hero.json").front();
  frames(1);
  auto* c = hero->getComponent<ThirdPersonController>();
  hero->sendMessage("ActivateRagdoll");
  SceneObject* copy = c->ragdollCopy();
  ASSERT_NE(copy, nullptr);
  // The copy starts where the hero stands. The hero's model and collider are switched off
  // meanwhile, so only the copy is left to be seen and hit.
  EXPECT_EQ(copy->position(), glm::vec3(3, 0, 4));
  EXPECT_EQ(cam->targets, std::vector<std::string>{"Hips"});
  EXPECT_FALSE(hero->findChild("Model")->activeSelf());
  EXPECT_FALSE(hero->getComponent<CapsuleCollider>()->enabled());
  // The body slid while down; the character gets up where the hips came to rest.
  copy->setPosition({5, 0, 4});
  // 51 frames are 1.02 s, just past this character's getUpDelay of 1.
  frames(51);
  EXPECT_FALSE(c->isDown());
  EXPECT_EQ(engine.find("Ragdoll"), nullptr);
  // The hips sit straight above the copy's root, so moving the root to x = 5 puts them at x = 5 as
  // well. The hero moves there from 3, and the copy is gone.
  EXPECT_NEAR(hero->position().x, 5.0f, 1e-4f);
  EXPECT_TRUE(hero->findChild("Model")->activeSelf());
  EXPECT_TRUE(hero->getComponent<CapsuleCollider>()->enabled());
  EXPECT_EQ(cam->targets, (std::vector<std::string>{"Hips", "Hero"}));
}

}  // namespace
}  // namespace cm
