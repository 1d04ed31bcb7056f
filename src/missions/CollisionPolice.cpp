// The crash shot that follows turns the sound back on and decides the mission; this only starts it.
#include "missions/CollisionPolice.h"

#include <glm/vec3.hpp>

#include "missions/MissionObjects.h"
#include "platform/core/engine.h"
#include "platform/media/audio.h"
#include "platform/physics/physics_system.h"

namespace cm {

namespace {
constexpr glm::vec3 crashCameraOffset{4.0f, 4.0f, 4.0f};
}  // namespace

void CollisionPolice::Describe(TypeBuilder<CollisionPolice>& t) {
  t.field("mainCamera", &CollisionPolice::mainCamera)
      .field("animatedCamera", &CollisionPolice::animatedCamera)
      .field("canvas1", &CollisionPolice::canvas1)
      .field("canvas2", &CollisionPolice::canvas2);
}

void CollisionPolice::start() {
  oneTime = true;
  allAudioSources.clear();
  for (AudioSource* source : engine().findObjectsOfType<AudioSource>()) allAudioSources.emplace_back(source);
}

void CollisionPolice::onCollisionEnter(const Collision& collision) {
  if (!started() || !collision.object) return;
  Rammed(*collision.object);
}

void CollisionPolice::Rammed(SceneObject& vehicle) {
  if (!started() || !oneTime || !vehicle.compareTag("Vehicle")) return;
  oneTime = false;
  SetCanvasShown(canvas1, false);
  SetCanvasShown(canvas2, false);
  SetShown(mainCamera, false);
  // Sources that appeared since start-up go quiet too.
  allAudioSources.clear();
  for (AudioSource* source : engine().findObjectsOfType<AudioSource>()) {
    allAudioSources.emplace_back(source);
    source->setEnabled(false);
  }
  engine().instantiate(animatedCamera, object().position() + crashCameraOffset, object().rotation());
}

}  // namespace cm
