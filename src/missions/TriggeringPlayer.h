// Steers the player to a chosen point, and shows a vehicle display while the player stands inside.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class TriggeringPlayer : public Component {
 public:
  TriggeringPlayer() { wantTicks(TickUpdate); }
  static void Describe(TypeBuilder<TriggeringPlayer>& t);

  std::vector<Ref<SceneObject>> pointObjects;  // where the player may be steered to
  bool startMoving = false;                    // while set, the player is steered every frame
  Ref<SceneObject> VehicleDisplay;             // shown while the player is inside the volume
  bool stopMoving = false;                     // kept for scene data; nothing reads it

  void start() override;
  void update() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
  void Enter(SceneObject& other);
  void Exit(SceneObject& other);

  // Picks the point nearest the player and starts steering there.
  void PositionCalled();

  [[nodiscard]] int targetIndex() const { return counter; }

 private:
  Ref<SceneObject> player;  // the object tagged "Player"
  int counter = 0;          // index into pointObjects
};

}  // namespace cm
