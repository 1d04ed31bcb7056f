// Registration of the engine layer's components and systems.
#include "platform/engine_components.h"

#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/component_registry.h"
#include "platform/engine.h"
#include "platform/scene_switch.h"
#include "platform/ui.h"

namespace cm {

// Makes the UI, animation, audio and scene switch components known to a registry by name, and
// separately gives an engine the UI and audio systems. The two functions share no state.
void RegisterEngineComponents(ComponentRegistry& registry) {
  registry.add<Canvas>("Canvas");
  registry.add<CanvasScaler>("CanvasScaler");
  registry.add<CanvasGroup>("CanvasGroup");
  registry.add<RectTransform>("RectTransform");
  registry.add<Text>("Text");
  registry.add<Image>("Image");
  registry.add<Button>("Button");
  registry.add<ScrollRect>("ScrollRect");
  registry.add<Animator>("Animator");
  registry.add<AudioSource>("AudioSource");
  registry.add<AudioListener>("AudioListener");
  registry.add<SceneSwitch>("SceneSwitch");
}

void InstallEngineSystems(Engine& engine) {
  // Each system is looked up before it is added, so calling this again adds nothing and a system
  // already in place is kept.
  if (!engine.system<UiSystem>()) engine.addSystem<UiSystem>();
  if (!engine.system<AudioSystem>()) engine.addSystem<AudioSystem>();
}

}  // namespace cm
