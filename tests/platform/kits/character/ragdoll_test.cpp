// Ragdoll templates: loose pieces that take the replaced body's velocity, fall and come to rest.
#include <gtest/gtest.h>

#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/kits/character/ragdoll.h"
#include "platform/kits/character/third_person_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "support/harness.h"

namespace cm {
namespace {

// Holds the template, as a dying character would.
class RagdollHolder : public Component {
 public:
  // Binds the JSON key "ragdoll" to the member, so the scene's "body" id ends up in a TemplateRef
  // that a test can hand to Spawn or to a controller.
  static void Describe(TypeBuilder<RagdollHolder>& t) { t.field("ragdoll", &RagdollHolder::ragdoll); }
  TemplateRef ragdoll;
};

// Hips with the spine nested under it, and two legs: the spine must not ride on the hips.
constexpr const char* scene = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]},
  {"name": "Walker", "position": [0, 1, 0], "components": [{"type": "RagdollHolder", "ragdoll": "body"}]}
 ],
 "templates": [
  {"id": "body", "name": "Ragdoll", "components": [{"type": "Ragdoll"}], "children": [
    {"name": "Hips", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "size": [0.4, 0.3, 0.3]}],
     "children": [{"name": "Spine", "position": [0, 0.5, 0],
                   "components": [{"type": "BoxCollider", "size": [0.4, 0.6, 0.3]}]}]},
    {"name": "LegL", "position": [-0.15, 0.45, 0],
     "components": [{"type": "CapsuleCollider", "radius": 0.1, "height": 0.9}]},
    {"name": "LegR", "position": [0.15, 0.45, 0],
     "components": [{"type": "CapsuleCollider", "radius": 0.1, "height": 0.9}]},
    {"name": "Cue", "position": [0, 2, 0]}
  ]}
 ]})";

// Loads the ground, the walker and the template afresh for each test. The holder type has to be
// registered before the load, because the scene text names it.
struct RagdollTest : ::testing::Test {
  void SetUp() override {
    ComponentRegistry::Global().add<RagdollHolder>("RagdollHolder");
    world.loadText(scene, "ragdoll.json");
    walker = world.object("Walker");
  }
  // Gives null both when Spawn makes no copy and when the copy's root has no Ragdoll, so callers
  // assert on the result before using it.
  Ragdoll* spawn(glm::vec3 velocity) {
    SceneObject* copy =
        Ragdoll::Spawn(engine, walker->getComponent<RagdollHolder>()->ragdoll, *walker, velocity);
    return copy ? copy->getComponent<Ragdoll>() : nullptr;
  }

  TestWorld world{{.frameTime = 0.02f}};
  Engine& engine = world.engine();
  SceneObject* walker = nullptr;
};

TEST_F(RagdollTest, PiecesMoveOffAtTheReplacedVelocityFallAndComeToRest) {
  Ragdoll* ragdoll = spawn({3, 0, 0});
  ASSERT_NE(ragdoll, nullptr);
  const std::vector<Rigidbody*> pieces = ragdoll->pieces();
  // The four are Hips, Spine, LegL and LegR. Cue has no collider and must not be turned into a
  // piece.
  ASSERT_EQ(pieces.size(), 4u) << "every solid collider, and nothing else";
  std::vector<glm::vec3> start;
  for (Rigidbody* piece : pieces) {
    // In the template the spine is a child of the hips. Left there, it would be moved by its
    // parent's transform as well as by its own body, so it has to sit directly under the root.
    EXPECT_EQ(piece->object().parent(), &ragdoll->object())
        << piece->object().name() << " lifted to the root";
    start.push_back(piece->object().position());
  }
  // The walker stands at 1, the hips are 1 above the root and the spine 0.5 above the hips, so 1 +
  // 1 + 0.5 = 2.5. Lifting the spine to the root must not change that world height.
  EXPECT_NEAR(world.object("Ragdoll/Spine")->position().y, 2.5f, 1e-4f) << "kept its pose";

  world.frames(5);
  EXPECT_EQ(ragdoll->jointCount(), 1) << "the spine hangs on the hips; the legs are loose";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const glm::vec3 moved = pieces[i]->object().position() - start[i];
    // Five frames of 0.02 s make 0.1 s, so a piece leaving at 3 units a second covers about 0.3.
    // The slack of 0.05 leaves room for the joint and for contacts.
    EXPECT_NEAR(moved.x, 3.0f * 0.1f, 0.05f) << pieces[i]->object().name();
    EXPECT_LT(moved.y, -0.01f) << pieces[i]->object().name() << " falls";
  }
  EXPECT_FALSE(ragdoll->resting());

  int frames = 0;
  // The cap of 500 frames, or 10 s, ends the loop if the pieces never settle, and the assertion
  // after it then reports the failure.
  while (!ragdoll->resting() && frames < 500) {
    world.frames(1);
    ++frames;
  }
  ASSERT_TRUE(ragdoll->resting()) << "still moving after 10 s";
  // More than 50 frames is over a second, which rules out a ragdoll that reports rest while it is
  // still dropping.
  EXPECT_GT(frames, 50) << "fell for a while first";
  std::vector<glm::vec3> rest;
  for (Rigidbody* piece : pieces) {
    rest.push_back(piece->object().position());
    EXPECT_GT(piece->object().position().y, 0.05f) << piece->object().name() << " lies on the ground";
    EXPECT_LT(piece->object().position().y, 0.6f) << piece->object().name() << " came down";
    EXPECT_GT(piece->object().position().x, 0.3f)
        << piece->object().name() << " went on the way it was going";
  }
  // The spine's origin is still where it sat on the hips: half a unit up in the hips' own axes.
  SceneObject& hips = *world.object("Ragdoll/Hips");
  // The hips may have tipped over, so the half unit is turned by their rotation before it is
  // added. A plain world-up offset would be right only for upright hips.
  const glm::vec3 socket = hips.position() + hips.rotation() * glm::vec3(0, 0.5f, 0);
  EXPECT_LT(glm::distance(world.object("Ragdoll/Spine")->position(), socket), 0.05f);
  // Two more seconds at rest: a piece that creeps by 0.01 or more has not really settled.
  world.frames(100);
  for (std::size_t i = 0; i < pieces.size(); ++i)
    EXPECT_LT(glm::distance(pieces[i]->object().position(), rest[i]), 0.01f) << pieces[i]->object().name();
}

TEST_F(RagdollTest, TheCharacterGoingDownHandsItsVelocityToTheCopy) {
  walker->addComponent<CapsuleCollider>().center = {0, 1, 0};
  Rigidbody& body = walker->addComponent<Rigidbody>();
  // Without gravity the walker's velocity is just what the test sets. The pieces of the copy have
  // bodies of their own.
  body.setUseGravity(false);
  ThirdPersonController& character = walker->addComponent<ThirdPersonController>();
  character.ragdoll = walker->getComponent<RagdollHolder>()->ragdoll;
  world.frames(1);
  // No frame runs between setting the velocity and sending the message, so the copy should start
  // from the full 4 units a second along z.
  body.setVelocity({0, 0, 4});
  walker->sendMessage("ActivateRagdoll");
  ASSERT_NE(character.ragdollCopy(), nullptr);
  Ragdoll* ragdoll = character.ragdollCopy()->getComponent<Ragdoll>();
  ASSERT_NE(ragdoll, nullptr);
  const float hipsAt = world.object("Ragdoll/Hips")->position().z;
  world.frames(5);
  // Five frames are 0.1 s, and 4 units a second over that time is 0.4. The start was read before
  // the first of those frames.
  EXPECT_NEAR(world.object("Ragdoll/Hips")->position().z - hipsAt, 0.4f, 0.05f);
  for (Rigidbody* piece : ragdoll->pieces()) EXPECT_GT(piece->velocity().z, 3.0f);
}

}  // namespace
}  // namespace cm
