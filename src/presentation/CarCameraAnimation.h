// A slow-motion crash shot: drifts sideways while it watches its subject, then gives play back.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"
#include "platform/core/ref.h"

namespace cm {

class AudioSource;
class SceneObject;

class CarCameraAnimation : public Component {
 public:
  static void Describe(TypeBuilder<CarCameraAnimation>& t);

  CarCameraAnimation() { wantTicks(TickUpdate); }

  Ref<SceneObject> player;  // the subject the camera looks at, found when the shot starts
  TemplateRef blowEffect;   // fire or blast attached to the subject in "Level6"
  std::vector<Ref<AudioSource>> allAudioSources;  // found when the shot ends

  void start() override;
  void update() override;
  void onDestroy() override;
  void GoBackToOriginalCamera();

 private:
  bool handedBack_ = false;
};

}  // namespace cm
