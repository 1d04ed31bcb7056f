// Every gameplay component type, by the name scene files use.
#include "game/components.h"

#include "flow/LevelSelection.h"
#include "flow/Loading.h"
#include "flow/LoadingPercentage.h"
#include "flow/LoadingPercentage1.h"
#include "flow/Menu.h"
#include "flow/MenuManger.h"
#include "flow/SplashScene.h"
#include "flow/TaptoContinue.h"
#include "platform/component_registry.h"
#include "publisher/ClientIdeMessage.h"
#include "publisher/NuvikPPDetails.h"
#include "publisher/NuvikPrivacyPolicy.h"

namespace cm {

void RegisterGameComponents(ComponentRegistry& registry) {
  // Game flow.
  registry.add<Menu>("Menu");
  registry.add<MenuManger>("MenuManger");
  registry.add<LevelSelection>("LevelSelection");
  registry.add<SplashScene>("SplashScene");
  registry.add<TaptoContinue>("TaptoContinue");
  registry.add<Loading>("Loading");
  registry.add<LoadingPercentage>("LoadingPercentage");
  registry.add<LoadingPercentage1>("LoadingPercentage1");
  // Publisher services.
  registry.add<ClientIdeMessage>("ClientIdeMessage");
  registry.add<NuvikPrivacyPolicy>("NuvikPrivacyPolicy");
  registry.add<NuvikPPDetails>("NuvikPPDetails");
}

}  // namespace cm
