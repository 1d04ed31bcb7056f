// A pedestrian: wanders the navigation mesh at a walk, flees at a run once shot, and dies by shots or
// under a fast car, leaving a ragdoll (and, when shot, cash) and adding to the kill score.
#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"
#include "platform/core/ref.h"
#include "platform/media/audio.h"

namespace cm {

class CharacterMover;
class NavMeshAgent;

class AICharacterControl : public Component {
 public:
  static void Describe(TypeBuilder<AICharacterControl>& t);
  AICharacterControl();
  ~AICharacterControl() override = default;

  int healthCounter = 30;                  // each shot takes 10; dead at 0 or below
  std::vector<AudioClip> deathSoundClips;  // one, equally likely, at death
  TemplateRef ragdoll;                     // the body left where the pedestrian stood

  // One shot of the player on this pedestrian.
  void DamageHealth();
  // Picks a new wandering target once the agent has arrived or is stuck.
  virtual void MuckAbout();
  // A point on the mesh's first area drawn from the box round the whole mesh; the pedestrian's own
  // position when nothing lies near the draw, so it stays and draws again next frame.
  glm::vec3 GetRandomTargetPoint();
  // A body hit the pedestrian at that speed (units per second); only a vehicle above the limit kills.
  void HitBy(const SceneObject& hitter, float speed);

  void start() override;
  void lateUpdate() override;
  void onCollisionEnter(const Collision& collision) override;

 private:
  void findInstantiateCash();
  void die(bool shot);

  Ref<NavMeshAgent> agent;
  Ref<CharacterMover> character;
  Ref<Component> insCash;
};

}  // namespace cm
