// The zone mission: after the fly-over, clear every target without leaving the zone.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"

namespace cm {

class Level14Manager : public Component {
 public:
  static void Describe(TypeBuilder<Level14Manager>& t);
  Level14Manager() { wantTicks(TickUpdate); }

  Ref<SceneObject> mainCamera;      // the player's camera, off during the fly-over
  Ref<SceneObject> AnimatedCamera;  // the intro fly-over
  Ref<SceneObject> canvas1;         // the mission's HUD canvas, hidden during the fly-over
  Ref<SceneObject> distancePoint;   // the zone's centre
  Ref<SceneObject> healthBar;       // carries the player's PlayerHealthbar
  TemplateRef explosion;            // where the player stood when it left the zone

  // Raised by every gang enemy when it starts; the zone rules wait for it.
  static inline bool startCounting = false;

  static constexpr float introTime = 11.0f;   // seconds of fly-over
  static constexpr float zoneRadius = 60.0f;  // units from distancePoint
  static constexpr float explosionLife = 2.0f;

  void awake() override;
  void start() override;
  void update() override;
  void Restore();

  [[nodiscard]] bool startShooting() const { return startShooting_; }

 private:
  bool startShooting_ = false;
  float distance = 0.0f;
  Ref<SceneObject> player;
  bool oneTime = false;
};

}  // namespace cm
