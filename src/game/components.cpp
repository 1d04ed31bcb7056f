// Every gameplay component type, by the name scene files use, and the process-wide flags by name.
#include "game/components.h"

#include "combat/AICharacterControl.h"
#include "combat/AIScript.h"
#include "combat/CashPickUp.h"
#include "combat/CashTextAnimation.h"
#include "combat/ClickOrTapToExplode.h"
#include "combat/DestroyBullet.h"
#include "combat/DestroyGameObject.h"
#include "combat/DestroyRagdolls.h"
#include "combat/DestroyingBuilding.h"
#include "combat/EnemyAI.h"
#include "combat/GunDialogue.h"
#include "combat/GunFire.h"
#include "combat/GunSelect.h"
#include "combat/HealthBarDisplay.h"
#include "combat/InstantiateCash.h"
#include "combat/MovingOnTerrain.h"
#include "combat/ObjectDamage.h"
#include "combat/PickPistol.h"
#include "combat/PlayerHealthbar.h"
#include "combat/RunPoint.h"
#include "combat/UpdatingPoints.h"
#include "combat/pistolFirePolice.h"
#include "devtools/CursorLockHide.h"
#include "devtools/Escape_RecieveMsg.h"
#include "devtools/FPSDisplay.h"
#include "devtools/Rotate.h"
#include "devtools/SetScrollSpeed.h"
#include "devtools/WaypointGizmos.h"
#include "devtools/takeScreenShot.h"
#include "flow/GameManager.h"
#include "flow/LevelSelection.h"
#include "flow/Loading.h"
#include "flow/LoadingPercentage.h"
#include "flow/LoadingPercentage1.h"
#include "flow/LoadingPercentage2.h"
#include "flow/Menu.h"
#include "flow/MenuManger.h"
#include "flow/ResetScene.h"
#include "flow/SetCoinsText.h"
#include "flow/SetEnergyBar.h"
#include "flow/SetLevelName.h"
#include "flow/SetMissionObjective.h"
#include "flow/SetMoneyText.h"
#include "flow/SetRankText.h"
#include "flow/SetValueChallegesCom.h"
#include "flow/SoundEffects.h"
#include "flow/SplashScene.h"
#include "flow/TaptoContinue.h"
#include "flow/Timer.h"
#include "flow/TotalCash.h"
#include "flow/gamplaymanager.h"
#include "flow/setTimerText.h"
#include "minimap/MiniMapGTA.h"
#include "minimap/SimpleMiniMap.h"
#include "missions/ActiveLevel.h"
#include "missions/CalculateDistance.h"
#include "missions/CallingPhone.h"
#include "missions/CheckPoints.h"
#include "missions/CheckPointsCleared.h"
#include "missions/CollisionCar.h"
#include "missions/CollisionPolice.h"
#include "missions/DatingPoint.h"
#include "missions/DestroyCar.h"
#include "missions/DiscussionAnimation.h"
#include "missions/EnemiesActive.h"
#include "missions/FollowingScript.h"
#include "missions/HalfLevelClear.h"
#include "missions/InstantiateEnemies.h"
#include "missions/Kil1stLevel.h"
#include "missions/KillGirlFriend.h"
#include "missions/LastKillTarget.h"
#include "missions/Level12Manager.h"
#include "missions/Level13Manager.h"
#include "missions/Level14Manager.h"
#include "missions/Level15Manager.h"
#include "missions/LevelClear.h"
#include "missions/LevelFailChase.h"
#include "missions/LootingBank.h"
#include "missions/MissionObjective.h"
#include "missions/MissionObjectiveText.h"
#include "missions/MissionPoints.h"
#include "missions/PhoneSetAnimator.h"
#include "missions/PoliceArrest.h"
#include "missions/TriggerAction.h"
#include "missions/TriggeringPlayer.h"
#include "missions/UpdateMapPoints.h"
#include "platform/core/component_registry.h"
#include "platform/core/process_flags.h"
#include "presentation/AnimatedCamera.h"
#include "presentation/AudioPlay.h"
#include "presentation/CameraMovement.h"
#include "presentation/CarCameraAnimation.h"
#include "presentation/FootStepHandler.h"
#include "presentation/FootStepTrigger.h"
#include "presentation/FootstepPlayer.h"
#include "presentation/TPCamera.h"
#include "publisher/ADCanvasIconInfo.h"
#include "publisher/ADCanvasInfo.h"
#include "publisher/ADEvent.h"
#include "publisher/AdShow.h"
#include "publisher/AdShowIcon.h"
#include "publisher/ClientIdeMessage.h"
#include "publisher/NuvikADMask.h"
#include "publisher/NuvikPPDetails.h"
#include "publisher/NuvikPrivacyPolicy.h"
#include "publisher/SetSignIn.h"
#include "publisher/SignInItem.h"
#include "publisher/SignViewInfo.h"
#include "publisher/admobdemo.h"
#include "shop/CharacterCreation.h"
#include "shop/DroneSpecs.h"
#include "shop/LoadingPercentage3.h"
#include "shop/Store.h"
#include "shop/TouchWeaponStore.h"
#include "shop/WeaponShop.h"
#include "vehicles/BikeComponents.h"
#include "vehicles/CarComponents.h"
#include "vehicles/GameUI.h"
#include "vehicles/TrafficControler.h"

namespace cm {

// Fills the caller's registry with component classes, pairing each class, given as a template
// argument, with a string that repeats its name, and then hands ProcessFlags the addresses of some
// class members under "Class.member" keys. The string is how data that knows just a name can lead
// to a C++ type; the class's own Describe does the same one level down, for its fields and
// operations. The registry is a parameter and is filled in place, while the flags go through a
// static Register, so calling this again with a second registry would register the same flag keys
// once more. The entries don't depend on one another, and their grouping is for the reader.
void RegisterGameComponents(ComponentRegistry& registry) {
  // Game flow.
  registry.add<Menu>("Menu");
  // The key follows the spelling of the class, "MenuManger". The compiler checks the template
  // argument but not the string, so tidying the string alone would still build, and scene files
  // that use the present name would no longer match it.
  registry.add<MenuManger>("MenuManger");
  registry.add<LevelSelection>("LevelSelection");
  registry.add<SplashScene>("SplashScene");
  registry.add<TaptoContinue>("TaptoContinue");
  registry.add<Loading>("Loading");
  registry.add<LoadingPercentage>("LoadingPercentage");
  // The digit is part of both the type and its key: LoadingPercentage, LoadingPercentage1 and
  // LoadingPercentage2 are separate classes with their own headers, not instances of one. A
  // fourth, LoadingPercentage3, is registered with the shop types.
  registry.add<LoadingPercentage1>("LoadingPercentage1");
  registry.add<LoadingPercentage2>("LoadingPercentage2");
  registry.add<GameManager>("GameManager");
  // A different class from GameManager above, with a key of its own. The process flags at the end
  // take their pause and level state from GameManager, not from this one.
  registry.add<gamplaymanager>("gamplaymanager");
  registry.add<SoundEffects>("SoundEffects");
  registry.add<ResetScene>("ResetScene");
  registry.add<SetCoinsText>("SetCoinsText");
  registry.add<TotalCash>("TotalCash");
  registry.add<SetMoneyText>("SetMoneyText");
  registry.add<SetEnergyBar>("SetEnergyBar");
  registry.add<SetRankText>("SetRankText");
  registry.add<SetLevelName>("SetLevelName");
  registry.add<SetMissionObjective>("SetMissionObjective");
  registry.add<SetValueChallegesCom>("SetValueChallegesCom");
  // The key starts with a small letter, as the class does. The constructor itself asks for update
  // ticks, so an instance gets them without any setting in the scene data.
  registry.add<setTimerText>("setTimerText");
  // Separate from setTimerText: that one keeps its elapsed time in private fields of each
  // instance, while this class also shares a flag under "Timer.start" below.
  registry.add<Timer>("Timer");
  // Missions.
  registry.add<ActiveLevel>("ActiveLevel");
  // Scenes can set Target and Text, since Describe lists those two. The 10-unit range is a
  // compile-time constant, so changing it means changing the code for every scene at once.
  registry.add<CalculateDistance>("CalculateDistance");
  // Unlike the timer, minimap and distance components, this one asks for no ticks. It runs from
  // start() and from the operations its Describe lists, some of which it schedules itself by name.
  registry.add<CallingPhone>("CallingPhone");
  // Works together with the next entry: when the chain moves on, CheckPoints looks for a
  // CheckPointsCleared on the new checkpoint and sets its oneTime. A checkpoint without that
  // component is still shown, but nothing is re-armed on it.
  registry.add<CheckPoints>("CheckPoints");
  registry.add<CheckPointsCleared>("CheckPointsCleared");
  registry.add<CollisionCar>("CollisionCar");
  registry.add<CollisionPolice>("CollisionPolice");
  registry.add<DatingPoint>("DatingPoint");
  registry.add<DestroyCar>("DestroyCar");
  registry.add<DiscussionAnimation>("DiscussionAnimation");
  registry.add<EnemiesActive>("EnemiesActive");
  registry.add<FollowingScript>("FollowingScript");
  registry.add<HalfLevelClear>("HalfLevelClear");
  registry.add<InstantiateEnemies>("InstantiateEnemies");
  // The character after the small l is the digit 1, in the class name and the key alike. The two
  // look much the same in many fonts, so copy the name rather than retyping it.
  registry.add<Kil1stLevel>("Kil1stLevel");
  registry.add<KillGirlFriend>("KillGirlFriend");
  registry.add<LastKillTarget>("LastKillTarget");
  registry.add<Level12Manager>("Level12Manager");
  registry.add<Level13Manager>("Level13Manager");
  registry.add<Level14Manager>("Level14Manager");
  registry.add<Level15Manager>("Level15Manager");
  registry.add<LevelClear>("LevelClear");
  registry.add<LevelFailChase>("LevelFailChase");
  registry.add<LootingBank>("LootingBank");
  registry.add<MissionObjective>("MissionObjective");
  registry.add<MissionObjectiveText>("MissionObjectiveText");
  registry.add<MissionPoints>("MissionPoints");
  // CallingPhone looks for this component on the object tagged "Phone" when the first call ends,
  // and calls CompleteCall() on it.
  registry.add<PhoneSetAnimator>("PhoneSetAnimator");
  registry.add<PoliceArrest>("PoliceArrest");
  registry.add<TriggerAction>("TriggerAction");
  registry.add<TriggeringPlayer>("TriggeringPlayer");
  registry.add<UpdateMapPoints>("UpdateMapPoints");
  // Combat.
  registry.add<AICharacterControl>("AICharacterControl");
  registry.add<AIScript>("AIScript");
  registry.add<CashPickUp>("CashPickUp");
  registry.add<CashTextAnimation>("CashTextAnimation");
  registry.add<ClickOrTapToExplode>("ClickOrTapToExplode");
  registry.add<DestroyBullet>("DestroyBullet");
  registry.add<DestroyGameObject>("DestroyGameObject");
  registry.add<DestroyingBuilding>("DestroyingBuilding");
  registry.add<DestroyRagdolls>("DestroyRagdolls");
  registry.add<EnemyAI>("EnemyAI");
  registry.add<GunDialogue>("GunDialogue");
  registry.add<GunFire>("GunFire");
  registry.add<GunSelect>("GunSelect");
  registry.add<HealthBarDisplay>("HealthBarDisplay");
  registry.add<InstantiateCash>("InstantiateCash");
  registry.add<MovingOnTerrain>("MovingOnTerrain");
  registry.add<ObjectDamage>("ObjectDamage");
  registry.add<PickPistol>("PickPistol");
  registry.add<pistolFirePolice>("pistolFirePolice");
  registry.add<PlayerHealthbar>("PlayerHealthbar");
  registry.add<RunPoint>("RunPoint");
  registry.add<UpdatingPoints>("UpdatingPoints");
  // Cameras and presentation.
  registry.add<AnimatedCamera>("AnimatedCamera");
  registry.add<AudioPlay>("AudioPlay");
  registry.add<CameraMovement>("CameraMovement");
  registry.add<CarCameraAnimation>("CarCameraAnimation");
  registry.add<FootStepHandler>("FootStepHandler");
  registry.add<FootStepTrigger>("FootStepTrigger");
  registry.add<FootstepPlayer>("FootstepPlayer");
  registry.add<TPCamera>("TPCamera");
  // Minimap.
  registry.add<MiniMapGTA>("MiniMapGTA");
  // Both minimaps hold lists of targetObjects, which has no entry here because it is a plain
  // record and not a Component. Its fields are described through DescribeRecord instead.
  registry.add<SimpleMiniMap>("SimpleMiniMap");
  // Vehicles.
  registry.add<CarComponents>("CarComponents");
  registry.add<BikeComponents>("BikeComponents");
  registry.add<GameUI>("GameUI");
  registry.add<TrafficControler>("TrafficControler");
  // Shop and customisation.
  registry.add<CharacterCreation>("CharacterCreation");
  registry.add<DroneSpecs>("DroneSpecs");
  // Listed here because its header lives under shop/, apart from the similarly named types in the
  // game flow group.
  registry.add<LoadingPercentage3>("LoadingPercentage3");
  registry.add<Store>("Store");
  registry.add<TouchWeaponStore>("TouchWeaponStore");
  registry.add<WeaponShop>("WeaponShop");
  // Publisher services.
  registry.add<ClientIdeMessage>("ClientIdeMessage");
  registry.add<NuvikPrivacyPolicy>("NuvikPrivacyPolicy");
  registry.add<NuvikPPDetails>("NuvikPPDetails");
  registry.add<ADCanvasIconInfo>("ADCanvasIconInfo");
  registry.add<ADCanvasInfo>("ADCanvasInfo");
  registry.add<ADEvent>("ADEvent");
  registry.add<AdShow>("AdShow");
  registry.add<AdShowIcon>("AdShowIcon");
  registry.add<NuvikADMask>("NuvikADMask");
  registry.add<SetSignIn>("SetSignIn");
  registry.add<SignInItem>("SignInItem");
  registry.add<SignViewInfo>("SignViewInfo");
  registry.add<admobdemo>("admobdemo");

  // Developer utilities.
  registry.add<CursorLockHide>("CursorLockHide");
  // The spelling "Recieve" is the class's own, so the key has to keep it too.
  registry.add<Escape_RecieveMsg>("Escape_RecieveMsg");
  registry.add<FPSDisplay>("FPSDisplay");
  registry.add<Rotate>("Rotate");
  registry.add<SetScrollSpeed>("SetScrollSpeed");
  registry.add<takeScreenShot>("takeScreenShot");
  registry.add<WaypointGizmos>("WaypointGizmos");

  // Each flag is passed by address, under a key made of the class and member names. These members
  // belong to the class and not to one component, so they exist before a scene creates an instance
  // and keep their value when that instance is destroyed. Renaming a member leaves the string as
  // it was, and code that looks the flag up by name depends on the string.
  ProcessFlags::Register("GameManager.GameOver", &GameManager::GameOver);
  ProcessFlags::Register("GameManager.LevelCleared", &GameManager::LevelCleared);
  ProcessFlags::Register("GameManager.LevelWon", &GameManager::LevelWon);
  ProcessFlags::Register("GameManager.GamePaused", &GameManager::GamePaused);
  ProcessFlags::Register("GameManager.PauseOnce", &GameManager::PauseOnce);
  // Here start is a flag, not the start() method that components such as CallingPhone override. A
  // class can't declare both a data member and a method of one name, so Timer has no start()
  // override of its own.
  ProcessFlags::Register("Timer.start", &Timer::start);
  ProcessFlags::Register("pistolFirePolice.startFiring", &pistolFirePolice::startFiring);
  ProcessFlags::Register("EnemyAI.attackNow", &EnemyAI::attackNow);
  ProcessFlags::Register("GunFire.aiming", &GunFire::aiming);
  ProcessFlags::Register("Level14Manager.startCounting", &Level14Manager::startCounting);
  // The class prefix matters here: ActiveLevel has a oneTime as well, but that one is a private
  // field of each instance, set again in its start(). This one is shared across the process.
  ProcessFlags::Register("CollisionPolice.oneTime", &CollisionPolice::oneTime);
}

}  // namespace cm
