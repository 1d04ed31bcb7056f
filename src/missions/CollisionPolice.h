// A police car: the first ram into any police car of the scene plays the crash shot with the sound off.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"

namespace cm {

class AudioSource;

class CollisionPolice : public Component {
 public:
  static void Describe(TypeBuilder<CollisionPolice>& t);

  Ref<SceneObject> mainCamera;  // the player's camera, off during the crash shot
  TemplateRef animatedCamera;   // the crash shot, placed beside this car
  Ref<SceneObject> canvas1;     // HUD canvases hidden during the crash shot
  Ref<SceneObject> canvas2;

  // Shared by every police car: only the first ram of the scene counts.
  static inline bool oneTime = false;

  void start() override;
  void onCollisionEnter(const Collision& collision) override;
  // A vehicle drove into this car.
  void Rammed(SceneObject& vehicle);

 private:
  std::vector<Ref<AudioSource>> allAudioSources;
};

}  // namespace cm
