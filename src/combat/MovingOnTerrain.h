// A walking mission target: walks its waypoints, runs for it when shot and dies after enough shots.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"

namespace cm {

class Animator;

class MovingOnTerrain : public Component {
 public:
  static void Describe(TypeBuilder<MovingOnTerrain>& t);

  std::vector<Ref<SceneObject>> movingPoints;  // the walk's waypoints, in order
  bool standing = false;                       // stands still instead of walking
  int healthCounter = 100;                     // each shot takes 50
  TemplateRef ragdoll;                         // takes the target's place when it dies
  Ref<SceneObject> runPoint;                   // where it runs when shot
  Ref<SceneObject> runPoint2;                  // where a run point turns it
  TemplateRef gun;                             // loot: "Level4", and a vehicle kill in "Level6"
  TemplateRef money;                           // loot: "Level12"
  Ref<SceneObject> previousPoint;              // mission markers moved on by the kill
  Ref<SceneObject> nextPoint;
  Ref<SceneObject> levelClearPoint;  // "Level3": shown by the kill
  Ref<SceneObject> setActiveCar;     // "Level5": shown by the kill
  TemplateRef animatedCamera;        // the kill shot

  void start() override;
  void onCollisionEnter(const Collision& collision) override;

  // One shot on the target.
  void DecreaseHealth();
  // Turns to the next waypoint, after the last back to the first.
  void UpdatePosition();
  // Turns to runPoint2.
  void runningPoint();
  // A body of that object running into the target.
  void HitBy(SceneObject& other);

 private:
  void face(const Ref<SceneObject>& point);
  void setBool(const char* parameter, bool value);
  void killPlain();
  void killOnMission();
  void die();

  int counter = 0;
  Ref<Animator> anim;
  Ref<SceneObject> mainCamera;
  bool dead_ = false;  // removal waits for the frame's end; later shots and hits find nothing to do
};

}  // namespace cm
