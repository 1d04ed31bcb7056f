// The target never moves itself: its animator's walk and run states carry it (RootMotion), so this
// component only turns it and switches between them. Removal is deferred to the frame's end, so a
// second shot or contact in the same frame must find the target already dead.
#include "combat/MovingOnTerrain.h"

#include <string_view>

#include <glm/geometric.hpp>

#include "combat/pistolFirePolice.h"
#include "missions/LastKillTarget.h"
#include "missions/UpdateMapPoints.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/rotation_math.h"
#include "platform/media/animator.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_system.h"

namespace cm {

namespace {

enum class Loot { None, Gun, Money };

// What a kill and a hit do in each mission; a scene not listed takes the first row's rules.
struct TargetRule {
  // Compared with the active scene's whole name, so "Level1" would not match "Level11".
  std::string_view scene;
  bool runsWhenShot = true;  // turns to runPoint and runs at the first shot
  bool plainKill = false;    // a "Target" dies with its loot and no mission effect
  Loot loot = Loot::None;    // dropped by a plain kill
  bool movesMarkers = true;  // previousPoint, nextPoint and the player camera
  bool showsLevelClear = false;
  bool killShot = true;         // the kill camera and the player's cut-scene
  bool startsCarChase = false;  // setActiveCar, UpdatePointsOnMap, Level5ActiveCar
  bool callsPolice = false;     // UpdatePointsOnMap, Level6ActivePoliceCars
  bool dropsGunWhenRunOver = false;
};
// A row names only what differs from the defaults above. The row with the empty name must stay
// first, because RuleFor falls back to index 0.
constexpr TargetRule targetRules[] = {
    {.scene = ""},
    {.scene = "Level3", .showsLevelClear = true},
    {.scene = "Level4",
     .runsWhenShot = false,
     .plainKill = true,
     .loot = Loot::Gun,
     .dropsGunWhenRunOver = true},
    {.scene = "Level5", .startsCarChase = true},
    {.scene = "Level6",
     .movesMarkers = false,
     .killShot = false,
     .callsPolice = true,
     .dropsGunWhenRunOver = true},
    {.scene = "Level11", .plainKill = true},
    {.scene = "Level12", .plainKill = true, .loot = Loot::Money},
};

// The reference points into the constant table, so callers may keep it for as long as they like.
const TargetRule& RuleFor(std::string_view scene) {
  for (const TargetRule& rule : targetRules)
    if (rule.scene == scene) return rule;
  return targetRules[0];
}

// With the default healthCounter of 100, the first shot leaves 50 and the second leaves 0, which
// kills.
constexpr int damagePerShot = 50;
// Added along the world axes, so the kill camera's place does not depend on which way the target
// faced.
constexpr glm::vec3 killShotOffset{2.0f, 4.0f, 4.0f};
constexpr glm::vec3 moneyLift{0.0f, 1.0f, 0.0f};

void Show(const Ref<SceneObject>& object, bool shown) {
  if (SceneObject* o = object.get()) o->setActive(shown);
}

}  // namespace

void MovingOnTerrain::Describe(TypeBuilder<MovingOnTerrain>& t) {
  t.field("movingPoints", &MovingOnTerrain::movingPoints)
      .field("standing", &MovingOnTerrain::standing)
      .field("healthCounter", &MovingOnTerrain::healthCounter)
      .field("ragdoll", &MovingOnTerrain::ragdoll)
      .field("runPoint", &MovingOnTerrain::runPoint)
      .field("runPoint2", &MovingOnTerrain::runPoint2)
      .field("gun", &MovingOnTerrain::gun)
      .field("money", &MovingOnTerrain::money)
      .field("previousPoint", &MovingOnTerrain::previousPoint)
      .field("nextPoint", &MovingOnTerrain::nextPoint)
      .field("levelClearPoint", &MovingOnTerrain::levelClearPoint)
      .field("setActiveCar", &MovingOnTerrain::setActiveCar)
      .field("animatedCamera", &MovingOnTerrain::animatedCamera)
      .operation("DecreaseHealth", &MovingOnTerrain::DecreaseHealth)
      .operation("UpdatePosition", &MovingOnTerrain::UpdatePosition)
      .operation("runningPoint", &MovingOnTerrain::runningPoint);
}

void MovingOnTerrain::start() {
  anim = object().getComponent<Animator>();
  // Kept from the start, so the kill can switch the camera off without searching for it again.
  mainCamera = engine().findWithTag("MainCamera");
  counter = 0;
  if (standing) {
    setBool("Walk", false);
    return;
  }
  setBool("Walk", true);
  // Matches counter 0: the first waypoint is the one being walked to, and UpdatePosition goes on
  // from there.
  if (!movingPoints.empty()) face(movingPoints[0]);
}

void MovingOnTerrain::setBool(const char* parameter, bool value) {
  if (Animator* a = anim.get()) a->setBool(parameter, value);
}

void MovingOnTerrain::face(const Ref<SceneObject>& point) {
  SceneObject* p = point.get();
  if (!p) return;
  glm::vec3 toward = p->position() - object().position();
  toward.y = 0.0f;  // turn only: the walk stays level
  // A point straight above, below or at the target leaves no level direction to look along, so the
  // old heading stays.
  if (glm::length(toward) < 1e-4f) return;
  object().setRotation(LookRotation(toward));
}

void MovingOnTerrain::UpdatePosition() {
  if (movingPoints.empty()) return;
  // Advances before turning and wraps round: with three waypoints the index goes 0, 1, 2, 0. The
  // empty check above also keeps the remainder from dividing by zero.
  counter = (counter + 1) % static_cast<int>(movingPoints.size());
  face(movingPoints[static_cast<std::size_t>(counter)]);
}

void MovingOnTerrain::runningPoint() { face(runPoint2); }

void MovingOnTerrain::DecreaseHealth() {
  if (dead_) return;
  const TargetRule& rule = RuleFor(SceneSystem::Of(engine()).activeName());
  // Runs at every shot that finds the target alive, the killing one included, so each shot turns
  // it to runPoint again.
  if (rule.runsWhenShot) {
    face(runPoint);
    setBool("Walk", false);
    setBool("Run", true);
  }
  // A static flag that every pistolFirePolice reads in its update, so one shot here alerts all the
  // shooters in the scene, whether or not it kills.
  pistolFirePolice::startFiring = true;
  healthCounter -= damagePerShot;
  if (healthCounter > 0) return;
  Log::Write("Cash3DModel");
  // Anything with another tag dies leaving only its ragdoll: no loot, markers, camera or mission
  // step.
  if (!object().compareTag("Target")) {
    die();
    return;
  }
  if (rule.plainKill) {
    killPlain();
    return;
  }
  killOnMission();
}

// Loot is created before die, while the target still stands at its place. "Level11" has a plain
// kill but no loot, so only the ragdoll appears there.
void MovingOnTerrain::killPlain() {
  const Loot loot = RuleFor(SceneSystem::Of(engine()).activeName()).loot;
  if (loot == Loot::Gun) engine().instantiate(gun, object().position(), object().rotation());
  if (loot == Loot::Money) engine().instantiate(money, object().position() + moneyLift, object().rotation());
  die();
}

// Creates the ragdoll itself instead of calling die, because the kill camera needs the body to aim
// at.
void MovingOnTerrain::killOnMission() {
  const TargetRule& rule = RuleFor(SceneSystem::Of(engine()).activeName());
  if (rule.movesMarkers) {
    Show(previousPoint, false);
    Show(nextPoint, true);
    Show(mainCamera, false);
  }
  if (rule.showsLevelClear) Show(levelClearPoint, true);
  SceneObject* body = engine().instantiate(ragdoll, object().position(), object().rotation());
  // Looked up once for both the cut-scene and the map; a missing player skips those steps but does
  // not stop the kill.
  SceneObject* player = engine().findWithTag("Player");
  if (rule.killShot) {
    if (SceneObject* shot =
            engine().instantiate(animatedCamera, object().position() + killShotOffset, object().rotation())) {
      // Aims at the ragdoll, or at the target's own position if no ragdoll was created. In that
      // second case the direction is the offset reversed, (-2, -4, -4).
      const glm::vec3 toward = (body ? body->position() : object().position()) - shot->position();
      shot->setRotation(LookRotation(toward));
    }
    if (LastKillTarget* cutScene = player ? player->getComponent<LastKillTarget>() : nullptr)
      cutScene->DeactivateMainCamera();
  }
  UpdateMapPoints* map = player ? player->getComponent<UpdateMapPoints>() : nullptr;
  // Only logged: the target still dies, and in "Level5" the car is still shown, but the map steps
  // are skipped.
  if ((rule.startsCarChase || rule.callsPolice) && !map)
    Log::Write("MovingOnTerrain: the player has no UpdateMapPoints to move the mission on");
  if (rule.startsCarChase) {
    Show(setActiveCar, true);
    if (map) {
      map->UpdatePointsOnMap();
      map->Level5ActiveCar();
    }
  }
  if (rule.callsPolice && map) {
    map->UpdatePointsOnMap();
    map->Level6ActivePoliceCars();
  }
  // Set on every path that destroys the target, since the object still receives calls until it is
  // removed.
  dead_ = true;
  engine().destroy(object());
}

void MovingOnTerrain::die() {
  engine().instantiate(ragdoll, object().position(), object().rotation());
  dead_ = true;
  engine().destroy(object());
}

void MovingOnTerrain::onCollisionEnter(const Collision& collision) {
  // A contact with a child collider of a car counts as the car itself, so HitBy tests the tag of
  // the object that holds the rigid body.
  HitBy(collision.rigidbody ? collision.rigidbody->object() : *collision.object);
}

void MovingOnTerrain::HitBy(SceneObject& other) {
  if (dead_) return;
  Log::Write(other.tag());
  const TargetRule& rule = RuleFor(SceneSystem::Of(engine()).activeName());
  // Only "Level4" and "Level6" set dropsGunWhenRunOver; elsewhere a vehicle's contact is logged
  // and does no harm.
  if (!other.compareTag("Vehicle") || !rule.dropsGunWhenRunOver) return;
  pistolFirePolice::startFiring = true;
  Log::Write("InsideColliderFunction");
  // Dropped whatever the rule's loot says: "Level6" lists none there, yet a vehicle kill leaves
  // the gun.
  engine().instantiate(gun, object().position(), object().rotation());
  die();
  // "Level4" ends here. "Level6" moves the mission on just as killOnMission does, so changes to
  // its police step belong in both places.
  if (!rule.callsPolice) return;
  SceneObject* player = engine().findWithTag("Player");
  if (UpdateMapPoints* map = player ? player->getComponent<UpdateMapPoints>() : nullptr) {
    map->UpdatePointsOnMap();
    map->Level6ActivePoliceCars();
  }
}

}  // namespace cm
