// Ragdoll pieces: bodies for the template's colliders, the inherited velocity and the test for rest.
#include "platform/kits/character/ragdoll.h"

#include <algorithm>
#include <stdexcept>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace cm {
namespace {

// Turns the objects under a ragdoll's root into rigid pieces and freezes each one once it lies
// still. awake walks the tree, filling `pieces_` and, for nested pieces, `joints_`; the joints
// themselves wait for fixedUpdate, which retries until both bodies are in the physics world and
// then times how long each piece has been still. Spawn copies the template and passes on a
// velocity, which reaches just the pieces awake has collected by then.
bool IsPieceCollider(const Collider& c) {
  return !c.isTrigger && (dynamic_cast<const BoxCollider*>(&c) || dynamic_cast<const CapsuleCollider*>(&c) ||
                          dynamic_cast<const SphereCollider*>(&c));
}

// One fitting collider is enough, whatever triggers or other shapes sit beside it.
bool HasPieceCollider(const SceneObject& object) {
  for (const Collider* c : object.getComponents<Collider>())
    if (IsPieceCollider(*c)) return true;
  return false;
}

}  // namespace

void Ragdoll::Describe(TypeBuilder<Ragdoll>& t) {
  t.field("joined", &Ragdoll::joined)
      .field("pieceMass", &Ragdoll::pieceMass)
      .field("pieceDrag", &Ragdoll::pieceDrag)
      .field("pieceAngularDrag", &Ragdoll::pieceAngularDrag)
      .field("sleepSpeed", &Ragdoll::sleepSpeed)
      .field("sleepSpin", &Ragdoll::sleepSpin)
      .field("sleepTime", &Ragdoll::sleepTime);
}

Ragdoll::Ragdoll() { wantTicks(TickFixedUpdate); }

void Ragdoll::awake() {
  if (HasPieceCollider(object()))
    Log::Write("Ragdoll on " + object().path() +
               ": the root's own colliders are no piece; put pieces under it");
  // A copy of the children list: lifting a piece to the root changes it.
  const std::vector<SceneObject*> children = object().children();
  for (SceneObject* child : children) collect(*child, nullptr);
}

// Walks depth first. `parentPiece` is the nearest piece above, or null; an object that is no piece
// passes it on, so a spine under an empty object under the hips still joins to the hips.
void Ragdoll::collect(SceneObject& piece, Rigidbody* parentPiece) {
  // Copied because the recursion below lifts nested pieces out of this object's list.
  const std::vector<SceneObject*> children = piece.children();
  Rigidbody* body = nullptr;
  if (HasPieceCollider(piece)) {
    if (parentPiece) {
      SceneObject& above = parentPiece->object();
      // The world offset turned into the parent's axes, with no scale taken out: for a parent
      // yawed 90 degrees, a child 1 unit along world x gives (0, 0, 1).
      const glm::vec3 pivot = glm::inverse(above.rotation()) * (piece.position() - above.position());
      // The child's body may not exist yet, so it stays null here and is filled in below, before
      // the recursion can add another joint.
      if (joined) joints_.push_back({parentPiece, nullptr, pivot, {}});
      piece.setParent(&object(), true);
    }
    body = piece.getComponent<Rigidbody>();
    // The piece settings apply just to a body made here; one that came with the template keeps its
    // own values.
    if (!body) {
      body = &piece.addComponent<Rigidbody>();
      body->setMass(std::max(0.01f, pieceMass));
      body->drag = std::max(0.0f, pieceDrag);
      body->angularDrag = std::max(0.0f, pieceAngularDrag);
    }
    if (parentPiece && joined) joints_.back().child = body;
    pieces_.push_back({body});
  }
  for (SceneObject* child : children) collect(*child, body ? body : parentPiece);
}

void Ragdoll::makeJoints() {
  PhysicsWorld& world = PhysicsSystem::Of(engine()).world();
  for (Joint& joint : joints_) {
    // Already made on an earlier step.
    if (joint.id) continue;
    const Rigidbody* parent = joint.parent.get();
    const Rigidbody* child = joint.child.get();
    const Collider* a = parent ? parent->bodyCollider() : nullptr;
    const Collider* b = child ? child->bodyCollider() : nullptr;
    // Bodies join the world at the first step after the copy was made.
    if (!a || !b || !a->inWorld() || !b->inWorld()) continue;
    try {
      // The child's pivot is zero because the joint sits at the child's own origin.
      joint.id = world.addJoint({a->id(), b->id(), joint.pivotInParent, glm::vec3(0.0f)});
    } catch (const std::invalid_argument& e) {
      Log::Write("Ragdoll on " + object().path() + ": piece left loose: " + e.what());
      // Without a parent the joint fails the collider test above from now on, so it is not tried
      // and logged again at each step.
      joint.parent = nullptr;
    }
  }
}

int Ragdoll::jointCount() const {
  int n = 0;
  for (const Joint& joint : joints_) n += static_cast<bool>(joint.id);
  return n;
}

void Ragdoll::onDestroy() {
  PhysicsWorld& world = PhysicsSystem::Of(engine()).world();
  for (Joint& joint : joints_) world.removeJoint(joint.id);
  joints_.clear();
}

void Ragdoll::TakeVelocity(glm::vec3 velocity) {
  // Sleeping pieces are left out, since they are held kinematic.
  for (Piece& piece : pieces_)
    if (Rigidbody* body = piece.body.get(); body && !piece.asleep) body->setVelocity(velocity);
}

void Ragdoll::fixedUpdate() {
  makeJoints();
  const float dt = engine().time().fixedDeltaTime;
  for (Piece& piece : pieces_) {
    Rigidbody* body = piece.body.get();
    if (!body || piece.asleep || !body->bodyCollider() || body->isKinematic) continue;
    const bool still = body->speed() < sleepSpeed && glm::length(body->angularVelocity()) < sleepSpin;
    // One step over either limit starts the count again. With a step of 0.02 s and a `sleepTime`
    // of 1, a piece needs about 50 still steps in a row.
    piece.stillFor = still ? piece.stillFor + dt : 0.0f;
    if (piece.stillFor < sleepTime) continue;
    piece.asleep = true;
    body->setKinematic(true);
  }
}

bool Ragdoll::resting() const {
  // A piece whose body no longer exists does not hold up the result.
  for (const Piece& piece : pieces_)
    if (piece.body.get() && !piece.asleep) return false;
  return true;
}

std::vector<Rigidbody*> Ragdoll::pieces() const {
  std::vector<Rigidbody*> out;
  for (const Piece& piece : pieces_)
    if (Rigidbody* body = piece.body.get()) out.push_back(body);
  return out;
}

SceneObject* Ragdoll::Spawn(Engine& engine, const TemplateRef& ragdoll, const SceneObject& replaced,
                            glm::vec3 velocity) {
  SceneObject* copy = engine.instantiate(ragdoll, replaced.position(), replaced.rotation());
  if (!copy) return nullptr;
  if (Ragdoll* body = copy->getComponent<Ragdoll>()) body->TakeVelocity(velocity);
  return copy;
}

}  // namespace cm
