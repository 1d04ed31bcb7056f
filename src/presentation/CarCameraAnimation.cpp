// The shot's length is game time, so at a tenth of normal speed 1.2 s plays for 12 s of real time and
// the demolition's 6 s for a minute.
#include "presentation/CarCameraAnimation.h"

#include <string_view>

#include "flow/GameManager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/rotation_math.h"
#include "platform/core/scene_object.h"
#include "platform/media/audio.h"
#include "platform/scene/scene_system.h"
#include "presentation/SlowMotion.h"

namespace cm {

namespace {

// How each mission's crash shot differs from the ordinary one.
struct ShotRule {
  std::string_view scene;
  bool watchesDemolition;  // the subject is the object tagged "Remove" and the shot lasts 6 s
  bool attachesBlast;      // blowEffect rides on the subject
  bool losesMission;       // GameOver when the shot ends
};
constexpr ShotRule shotRules[] = {
    {"Level6", false, true, true},
    {"Level7", true, false, false},
    {"Level8", false, false, true},
};
constexpr float ordinaryShotLength = 1.2f;
constexpr float demolitionShotLength = 6.0f;

ShotRule RuleFor(std::string_view scene) {
  for (const ShotRule& rule : shotRules)
    if (rule.scene == scene) return rule;
  return {scene, false, false, false};
}

}  // namespace

void CarCameraAnimation::Describe(TypeBuilder<CarCameraAnimation>& t) {
  t.field("player", &CarCameraAnimation::player)
      .field("blowEffect", &CarCameraAnimation::blowEffect)
      .operation("GoBackToOriginalCamera", &CarCameraAnimation::GoBackToOriginalCamera);
}

void CarCameraAnimation::start() {
  slow_motion::Hold(engine());
  const ShotRule rule = RuleFor(SceneSystem::Of(engine()).activeName());
  SceneObject* subject = nullptr;
  if (rule.watchesDemolition) {
    subject = engine().findWithTag("Remove");
    // Without a building to watch the shot still runs its length and hands play back.
    if (!subject) Log::Write("CarCameraAnimation: no object tagged \"Remove\" to watch");
  } else {
    subject = engine().findWithTag("Player");
  }
  player = subject;
  invoke("GoBackToOriginalCamera", rule.watchesDemolition ? demolitionShotLength : ordinaryShotLength);
  if (rule.attachesBlast && subject)
    engine().instantiate(blowEffect, subject->position(), object().rotation(), subject);
}

void CarCameraAnimation::update() {
  slow_motion::Hold(engine());
  object().setPosition(object().position() + object().right() * engine().time().smoothDeltaTime);
  if (SceneObject* subject = player.get()) {
    const glm::vec3 toSubject = subject->position() - object().position();
    object().setRotation(LookRotation(toSubject));
  }
}

void CarCameraAnimation::GoBackToOriginalCamera() {
  if (handedBack_) return;
  handedBack_ = true;
  Log::Write("FunctionCalled");
  slow_motion::Release(engine());
  slow_motion::HandBack(engine());
  allAudioSources.clear();
  for (AudioSource* source : engine().findObjectsOfType<AudioSource>()) {
    allAudioSources.emplace_back(source);
    source->setEnabled(true);
  }
  if (RuleFor(SceneSystem::Of(engine()).activeName()).losesMission) GameManager::GameOver = true;
  engine().destroy(object());
}

void CarCameraAnimation::onDestroy() {
  // Removed with its scene before the shot ended: the next scene must not inherit slow motion.
  if (!handedBack_ && started()) slow_motion::Release(engine());
}

}  // namespace cm
