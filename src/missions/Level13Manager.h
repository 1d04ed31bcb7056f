// The follow mission: drive into the start marker, then keep the car in sight without crowding it.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/media/audio.h"

namespace cm {

class Level13Manager : public Component {
 public:
  static void Describe(TypeBuilder<Level13Manager>& t);
  Level13Manager() { wantTicks(TickUpdate); }

  Ref<SceneObject> text;           // its label shows how the following goes
  AudioClip musicChange;           // played once when the chase starts
  Ref<SceneObject> imageDistance;  // its fill shows the distance over 50 units

  // The band the player must keep to, in units; either edge counts as outside.
  static constexpr float tooClose = 20.0f;
  static constexpr float tooFar = 50.0f;
  static constexpr float startPause = 3.0f;     // seconds the player's car is held at the marker
  static constexpr float outOfBandTime = 6.0f;  // seconds outside the band that lose the mission

  void start() override;
  void update() override;
  void onTriggerEnter(Collider& other) override;

  // A vehicle drove into the marker.
  void Enter(SceneObject& vehicle);
  void Restore();
  void CallGameOver();

  [[nodiscard]] bool startChase() const { return startChase_; }
  [[nodiscard]] float distance() const { return distance_; }

 private:
  bool startChase_ = false;
  Ref<SceneObject> myVehicle;
  Ref<SceneObject> player;
  Ref<SceneObject> opponentCar;
  Ref<SceneObject> mainCamera;
  float distance_ = 0.0f;
};

}  // namespace cm
