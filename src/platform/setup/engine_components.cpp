// Registration of the engine layer's components and systems.
#include "platform/setup/engine_components.h"

#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/input/on_screen_controls.h"
#include "platform/input/virtual_input.h"
#include "platform/kits/character/ragdoll.h"
#include "platform/kits/character/stride_foot.h"
#include "platform/kits/character/third_person_controller.h"
#include "platform/kits/mover/character_mover.h"
#include "platform/kits/shatter/mesh_shatter.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/pedestrian_spawner.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/kits/vehicles/traffic_route.h"
#include "platform/kits/vehicles/vehicle_camera.h"
#include "platform/kits/vehicles/vehicle_controller.h"
#include "platform/kits/vehicles/vehicle_user.h"
#include "platform/media/animator.h"
#include "platform/media/audio.h"
#include "platform/media/camera.h"
#include "platform/media/mesh_renderer.h"
#include "platform/media/root_motion.h"
#include "platform/media/terrain.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_switch.h"
#include "platform/ui/free_pointer.h"
#include "platform/ui/hold_button.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/state_visibility.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_tweens.h"

namespace cm {

// Fills a component registry with the engine's component types, each under a fixed string, and
// gives an engine the systems it runs with. The two functions share no state and do not call each
// other: one touches only the registry, the other only the engine. Each registered string is also
// how scene wiring can reach a type, since a PersistentListener names its target component by
// registered type name.
void RegisterEngineComponents(ComponentRegistry& registry) {
  // Changing a string here breaks any listener that still carries the old name, even though the
  // C++ code goes on compiling.
  registry.add<Canvas>("Canvas");
  registry.add<CanvasScaler>("CanvasScaler");
  registry.add<CanvasGroup>("CanvasGroup");
  registry.add<RectTransform>("RectTransform");
  // Text and Image derive from Graphic, which gets no entry of its own; a new kind of graphic
  // needs its own line here.
  registry.add<Text>("Text");
  registry.add<Image>("Image");
  registry.add<Button>("Button");
  registry.add<ScrollRect>("ScrollRect");
  registry.add<Mask>("Mask");
  registry.add<Animator>("Animator");
  registry.add<AudioSource>("AudioSource");
  registry.add<AudioListener>("AudioListener");
  registry.add<SceneSwitch>("SceneSwitch");
  registry.add<BoxCollider>("BoxCollider");
  registry.add<SphereCollider>("SphereCollider");
  registry.add<CapsuleCollider>("CapsuleCollider");
  registry.add<MeshCollider>("MeshCollider");
  registry.add<Rigidbody>("Rigidbody");
  registry.add<CharacterController>("CharacterController");
  registry.add<Camera>("Camera");
  registry.add<MeshRenderer>("MeshRenderer");
  registry.add<RootMotion>("RootMotion");
  registry.add<Terrain>("Terrain");
  registry.add<NavMeshAgent>("NavMeshAgent");
  registry.add<WalkableSurface>("WalkableSurface");
  registry.add<OnScreenButton>("OnScreenButton");
  registry.add<OnScreenStick>("OnScreenStick");
  // HoldButton derives from OnScreenControl, the type by which UiSystem keeps a held finger's
  // control; that base is not registered here.
  registry.add<HoldButton>("HoldButton");
  // Its Describe adds no fields, so having the component on a panel is the whole setting.
  registry.add<FreePointer>("FreePointer");
  registry.add<StateVisibility>("StateVisibility");
  // Its Describe also names an operation, so a listener with component "LayoutGroup" and operation
  // "Arrange" refers to the layout pass.
  registry.add<LayoutGroup>("LayoutGroup");
  registry.add<ThirdPersonController>("ThirdPersonController");
  registry.add<Ragdoll>("Ragdoll");
  registry.add<StrideFoot>("StrideFoot");
  registry.add<CharacterMover>("CharacterMover");
  registry.add<MeshShatter>("MeshShatter");
  registry.add<DriveState>("DriveState");
  registry.add<VehicleController>("VehicleController");
  registry.add<VehicleCamera>("VehicleCamera");
  registry.add<VehicleUser>("VehicleUser");
  registry.add<TrafficRoute>("TrafficRoute");
  registry.add<TrafficDriver>("TrafficDriver");
  registry.add<TrafficManager>("TrafficManager");
  registry.add<PedestrianSpawner>("PedestrianSpawner");
}

// Can run on an engine that already holds some of these systems: what is found is kept, so an
// instance added earlier keeps its state.
void InstallEngineSystems(Engine& engine) {
  // UiSystem declares no Of accessor, so the lookup and the add are written out; without the test
  // a second call would add it again.
  if (!engine.system<UiSystem>()) engine.addSystem<UiSystem>();
  if (!engine.system<AudioSystem>()) engine.addSystem<AudioSystem>();
  CameraList::Of(engine);
  // Called for its effect, with the returned reference dropped: GuiLabels::Of adds the system when
  // the lookup finds none. Doing it here means the system exists before a component draws its
  // first label.
  GuiLabels::Of(engine);
  PhysicsSystem::Of(engine);
  NavigationSystem::Of(engine);
  VirtualInput::Of(engine);
  UiTweens::Of(engine);
}

}  // namespace cm
