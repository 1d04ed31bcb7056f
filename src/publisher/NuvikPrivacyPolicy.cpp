// Consent: hide the view, fit the canvas, load build index 1.
#include "publisher/NuvikPrivacyPolicy.h"

#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "platform/scene/scene_system.h"
#include "publisher/CanvasFit.h"
#include "publisher/ClientIde.h"
#include "publisher/ClientIdeSystem.h"

namespace cm {

void NuvikPrivacyPolicy::Describe(TypeBuilder<NuvikPrivacyPolicy>& t) {
  t.field("view", &NuvikPrivacyPolicy::view)
      .operation("showPP", &NuvikPrivacyPolicy::showPP)
      .operation("onEnter", &NuvikPrivacyPolicy::onEnter)
      .operation("onExit", &NuvikPrivacyPolicy::onExit)
      .operation("openGame", &NuvikPrivacyPolicy::openGame);
}

void NuvikPrivacyPolicy::start() {
  if (SceneObject* v = view.get()) v->setActive(false);
  if (CanvasScaler* scaler = object().getComponent<CanvasScaler>())
    FitCanvasToScreen(*scaler, engine().screenSize);
  SceneSystem::Of(engine()).loadScene(1);
}

void NuvikPrivacyPolicy::showPP() { ClientIdeSystem::Control(ClientIde::Yscl); }

void NuvikPrivacyPolicy::onEnter() {
  ProfileStore::WriteString("Agree to the privacy policy", "Agreed");
  SceneSystem::Of(engine()).loadScene(1);
}

void NuvikPrivacyPolicy::onExit() { ClientIdeSystem::Control(ClientIde::Quit); }

void NuvikPrivacyPolicy::openGame() { SceneSystem::Of(engine()).loadScene(1); }

}  // namespace cm
