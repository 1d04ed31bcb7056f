// A ragdoll template's body of loose rigid pieces that falls where the character stood and settles.
#pragma once

#include <glm/vec3.hpp>

#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"
#include "platform/core/ref.h"
#include "platform/physics/physics_world.h"

namespace cm {

class Rigidbody;

// On the root of a ragdoll template. Every object under it with a solid box, capsule or sphere
// collider is a piece: it gets a rigid body if it has none. A piece nested under another is lifted to
// the root (keeping its pose), so the parent's body does not carry it, and with `joined` a ball joint
// at the nested piece's origin keeps the two together (the spine on the hips, the shin at the knee).
// Pieces directly under the root are loose. The root's own colliders, if any, are no piece and stay
// where the copy appeared.
//
// The physics world keeps every body awake (for its trigger bookkeeping), and a capsule lying on a box
// never quite stops rolling there, so the ragdoll puts its pieces to sleep itself: a piece slower than
// `sleepSpeed` and `sleepSpin` for `sleepTime` seconds is held where it lies (made kinematic).
class Ragdoll : public Component {
 public:
  static void Describe(TypeBuilder<Ragdoll>& t);
  Ragdoll();

  // Designer settings; the first four for the pieces that come without a rigid body.
  bool joined = true;             // nested pieces hang on the piece above them
  float pieceMass = 5.0f;         // kg [Limit: > 0]
  float pieceDrag = 0.1f;         // share of linear speed lost per second [Limit: 0 .. 1]
  float pieceAngularDrag = 0.8f;  // share of spin lost per second, so a capsule lying down stops rolling
  float sleepSpeed = 0.5f;        // units per second
  float sleepSpin = 6.3f;         // radians per second: about a turn
  float sleepTime = 1.0f;         // seconds [Limit: >= 0]

  // Every piece moves off at this velocity, as the character it replaces was moving.
  void TakeVelocity(glm::vec3 velocity);
  // Every piece asleep (or none left).
  [[nodiscard]] bool resting() const;
  [[nodiscard]] std::vector<Rigidbody*> pieces() const;

  // A copy of the template at the replaced object's pose, moving off at velocity; null for an empty
  // template. A template without a Ragdoll is copied all the same.
  static SceneObject* Spawn(Engine& engine, const TemplateRef& ragdoll, const SceneObject& replaced,
                            glm::vec3 velocity);

  void awake() override;
  void fixedUpdate() override;
  void onDestroy() override;

  // Joints made so far; they are made once both pieces are in the physics world.
  [[nodiscard]] int jointCount() const;

 private:
  struct Joint {
    Ref<Rigidbody> parent;
    Ref<Rigidbody> child;
    glm::vec3 pivotInParent{0.0f};  // the child's origin, in the parent's axes at the template's pose
    JointId id;
  };
  struct Piece {
    Ref<Rigidbody> body;
    float stillFor = 0.0f;  // seconds below the sleep limits
    bool asleep = false;
  };
  void collect(SceneObject& object, Rigidbody* parentPiece);
  void makeJoints();

  std::vector<Piece> pieces_;
  std::vector<Joint> joints_;
};

}  // namespace cm
