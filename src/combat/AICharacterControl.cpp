// Wandering picks destinations from the box round the whole mesh, so pedestrians spread over the city
// instead of circling where they were spawned. Deaths keep the traffic manager's count right, or the
// spawner would stop replacing them.
#include "combat/AICharacterControl.h"

#include <fmt/format.h>

#include <glm/geometric.hpp>

#include <optional>

#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/kits/character/ragdoll.h"
#include "platform/kits/mover/character_mover.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace cm {
namespace {

constexpr int shotDamage = 10;
constexpr int killScore = 100;
constexpr float arrivedSpeed = 0.1f;   // desired speed below this: arrived or stuck
constexpr float runOverSpeed = 10.0f;  // units per second; a vehicle at this speed or slower only nudges
constexpr std::uint32_t groundArea = 1;
constexpr const char* cashDropperType = "InstantiateCash";

}  // namespace

void AICharacterControl::Describe(TypeBuilder<AICharacterControl>& t) {
  t.field("healthCounter", &AICharacterControl::healthCounter)
      .field("deathSoundClips", &AICharacterControl::deathSoundClips)
      .field("ragdoll", &AICharacterControl::ragdoll)
      .operation("DamageHealth", &AICharacterControl::DamageHealth)
      .operation("MuckAbout", &AICharacterControl::MuckAbout);
}

AICharacterControl::AICharacterControl() { wantTicks(TickLateUpdate); }

void AICharacterControl::start() {
  agent = object().getComponentInChildren<NavMeshAgent>();
  character = object().getComponent<CharacterMover>();
  // The mover turns the body; the agent only carries it along its path.
  if (NavMeshAgent* a = agent.get()) {
    a->setUpdateRotation(false);
    a->setUpdatePosition(true);
  }
  findInstantiateCash();
}

void AICharacterControl::findInstantiateCash() {
  // By the registered name, not the class, so a stand-in registered under it serves too; the name is
  // compared in place, since this runs at every shot.
  insCash = engine().findObjectOfType<Component>([](const Component& component) {
    return component.type() && component.type()->name == cashDropperType &&
           !component.object().pendingRemoval();
  });
}

void AICharacterControl::lateUpdate() {
  NavMeshAgent* a = agent.get();
  if (!a || !a->isActiveAndEnabled()) return;
  if (a->pathPending()) return;
  MuckAbout();
  CharacterMover* mover = character.get();
  if (!mover) return;
  if (a->remainingDistance() > a->stoppingDistance)
    mover->Move(a->desiredVelocity() / 2.0f, false, false);
  else
    mover->Move(glm::vec3(0.0f), false, false);
}

void AICharacterControl::MuckAbout() {
  NavMeshAgent* a = agent.get();
  if (!a) return;
  if (glm::length(a->desiredVelocity()) < arrivedSpeed) a->SetDestination(GetRandomTargetPoint());
}

glm::vec3 AICharacterControl::GetRandomTargetPoint() {
  Engine& e = engine();
  NavigationSystem& navigation = NavigationSystem::Of(e);
  const std::optional<NavMesh::Box> box = navigation.mesh(e).bounds();
  if (!box) return object().position();
  Random& random = e.random();
  // One draw per statement: the order a constructor's arguments are evaluated in differs between compilers.
  const float x = random.range(box->low.x, box->high.x);
  const float y = random.range(box->low.y, box->high.y);
  const float z = random.range(box->low.z, box->high.z);
  const glm::vec3 drawn(x, y, z);
  const float searchDistance = glm::distance(box->low, box->high) / 100.0f;
  if (const auto point = navigation.samplePosition(e, drawn, searchDistance, groundArea)) return *point;
  return object().position();
}

void AICharacterControl::DamageHealth() {
  if (destroyed()) return;
  if (CharacterMover* mover = character.get()) mover->startRunning = true;
  findInstantiateCash();
  healthCounter -= shotDamage;
  if (healthCounter > 0) return;
  die(true);
}

void AICharacterControl::onCollisionEnter(const Collision& collision) {
  if (!collision.collider || !collision.rigidbody) return;
  // The car's own velocity just before impact (the contact has slowed it by now): ours, as the step
  // saw it, less the relative velocity, so a pedestrian walking into a car does not make it faster.
  glm::vec3 own(0.0f);
  if (const Rigidbody* body = object().getComponentInParent<Rigidbody>()) own = body->velocity();
  HitBy(collision.collider->object(), glm::length(own - collision.relativeVelocity));
}

void AICharacterControl::HitBy(const SceneObject& hitter, float speed) {
  if (destroyed() || !started()) return;
  if (!hitter.compareTag("Vehicle") || speed <= runOverSpeed) return;
  if (NavMeshAgent* a = agent.get()) engine().destroy(*a);
  die(false);
}

void AICharacterControl::die(bool shot) {
  Engine& e = engine();
  e.destroy(*this);
  if (TrafficManager* manager = TrafficManager::manager.get()) --manager->currentHumans;
  glm::vec3 velocity(0.0f);
  if (CharacterMover* mover = character.get()) {
    velocity = mover->velocity();
    mover->setEnabled(false);
  }
  if (!deathSoundClips.empty())
    if (AudioSource* source = object().getComponent<AudioSource>()) {
      source->clip = deathSoundClips[static_cast<std::size_t>(
          e.random().range(0, static_cast<int>(deathSoundClips.size())))];
      source->play();
    }
  if (shot) {
    // Without a cash dropper in the scene the death still counts; only the cash is missing.
    if (Component* dropper = insCash.get()) {
      Log::Write(fmt::format("{} ({})", dropper->object().name(), cashDropperType));
      dropper->callOperation("InstantiateCashModel", Value(Ref<SceneObject>(&object())));
    } else {
      Log::Write(fmt::format("no {} in the scene: {} drops no cash", cashDropperType, object().name()));
    }
  }
  Ragdoll::Spawn(e, ragdoll, object(), velocity);
  e.destroy(object());
  ProfileStore::AddInt("KillScore", killScore);
}

}  // namespace cm
