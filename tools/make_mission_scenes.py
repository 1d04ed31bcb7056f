# Writes the mission scenes scenes/level3.json ... scenes/level15.json. The committed JSON is the source
# of truth; this keeps the thirteen scenes consistent when the shared mission front end changes.
import json, os, sys

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "scenes")
MISSIONS = 13
# Missions against the clock, by scene name: seconds allowed.
# The player starts where the shared city says.
with open(os.path.join(os.path.dirname(__file__), "..", "scenes", "city.json"), encoding="utf-8") as f:
  START = next(o["position"] for o in json.load(f)["objects"] if o["name"] == "PlayerStart")
COUNTDOWNS = {"Level3": 120, "Level8": 180, "Level10": 150, "Level11": 240, "Level13": 200}


def rect(amin=(0.5, 0.5), amax=None, pos=(0, 0), size=(100, 40), pivot=(0.5, 0.5)):
  amax = amax or amin
  return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax), "pivot": list(pivot),
          "anchoredPosition": list(pos), "sizeDelta": list(size)}


def stretch():
  return rect((0, 0), (1, 1), (0, 0), (0, 0))


def image(color=(1, 1, 1, 1), raycast=True, fill=None):
  c = {"type": "Image", "sprite": "", "color": list(color), "raycastTarget": raycast}
  if fill is not None:
    c["fillAmount"] = fill
  return c


def label(name, s, size, rc, extra=(), id=None, tag=None):
  o = {"name": name, "layer": "UI", "components": [rc, {"type": "Text", "text": s, "fontSize": size}] + list(extra)}
  if id:
    o["id"] = id
  if tag:
    o["tag"] = tag
  return o


def listener(target, comp, op, arg=None):
  l = {"target": target, "component": comp, "operation": op}
  if arg is not None:
    l["argument"] = arg
  return l


def button(name, caption, pos, size, listeners):
  return {"name": name, "layer": "UI",
          "components": [rect(pos=pos, size=size), image((0.9, 0.9, 0.9, 1)), {"type": "Button", "onClick": listeners}],
          "children": [label("Label", caption, 22, stretch())]}


def panel(name, id, children, background=(0.1, 0.12, 0.16, 0.92), rc=None):
  return {"id": id, "name": name, "layer": "UI",
          "components": [rc or stretch(), image(background),
                         {"type": "CanvasGroup", "alpha": 1, "interactable": False, "blocksRaycasts": False},
                         {"type": "Animator", "updateMode": "UnscaledTime", "controller": {"$use": "panel"}},
                         {"type": "Menu"}],
          "children": children}


def canvas(name, children, sort=0):
  return {"name": name, "layer": "UI",
          "components": [{"type": "Canvas", "sortOrder": sort},
                         {"type": "CanvasScaler", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5},
                         stretch()],
          "children": children}


def leave(name, caption, pos, op, panel_id):
  return button(name, caption, pos, (260, 64), [listener("manager", "gamplaymanager", op, {"object": panel_id})])


def clip(name, length):
  return {"name": name, "length": length}


def mission(scene):
  clock = [{"type": "Timer", "LevelTime": COUNTDOWNS[scene]}] if scene in COUNTDOWNS else [{"type": "setTimerText"}]
  level_clear = {"type": "LevelClear", "parkingImage": "parkingBar"}
  objects = []
  if scene == "Level9":
    level_clear["boss"] = "boss"
    objects.append({"id": "boss", "name": "Boss", "tag": "Target", "position": [4, 0, 62], "components": [
      {"type": "Animator", "controller": {
        "parameters": [{"name": "Stand", "type": "bool"}],
        "layers": [{"name": "Base", "defaultState": "Crouch",
                    "states": [{"name": "Crouch"}, {"name": "Standing"}],
                    "transitions": [{"from": "Crouch", "to": "Standing",
                                     "conditions": [{"parameter": "Stand", "mode": "If"}], "duration": 0.3}]}]}}]})
  if scene == "Level10":
    level_clear["girlFriendSound"] = clip("girlfriend_thanks", 2.5)

  objects += [
    {"name": "GameManager", "components": [
      {"type": "GameManager", "Levelclear_menu": "clearedPanel", "Pause_Menu": "pausePanel",
       "GameOver_Menu": "gameOverPanel", "gameplaymenu": "controls", "Manager": "manager", "canvasMain": "hud"},
      {"type": "AudioSource", "playOnAwake": False},
      {"type": "SoundEffects", "missionComplete": clip("mission_over", 2.0), "missionFailed": clip("mission_failed", 2.0)}]},
    {"id": "manager", "name": "GameplayManager", "components": [
      {"type": "gamplaymanager", "CurrentMenu": "controls", "gamplaymenu": "controls", "loadingmenu": "loadingPanel",
       "canvasMain": "hud"}]},
    # The player's character: walks through the physics world and takes any car of the city.
    {"id": "player", "name": "Player", "tag": "Player", "position": START, "components": [
      {"type": "Rigidbody", "mass": 70, "constraints": 56},
      {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
      {"type": "ThirdPersonController"},
      {"type": "VehicleUser", "movementComponents": ["ThirdPersonController"]},
      {"type": "AudioSource", "playOnAwake": False},
      {"type": "SoundEffects", "cashRegister": clip("cash_register", 0.8), "missionComplete": clip("mission_complete", 3.0)}]},
    {"name": "MainCamera", "tag": "MainCamera", "position": [START[0], 3, START[2] - 6], "components": [
      {"type": "Camera"},
      {"type": "TPCamera", "target": "player", "CameraStateList": {"Name": "OnFoot", "tpCameraStates": [
        {"Name": "Default", "defaultDistance": 2.5},
        {"Name": "Aim", "defaultDistance": 1.2, "height": 1.6},
        {"Name": "Crouch", "defaultDistance": 2.2, "height": 1.0},
        {"Name": "CrouchAim", "defaultDistance": 1.2, "height": 1.0}]}},
      {"type": "AudioListener"},
      {"type": "AudioSource", "clip": clip("city_theme", 120.0), "loop": True, "playOnAwake": True},
      {"type": "SoundEffects", "dieSound": clip("player_death", 2.5), "OriginalMusic": clip("city_theme", 120.0),
       "emptyGun": clip("empty_gun", 0.3)}]},
    {"name": "LevelClear", "position": [0, 0, 60], "components": [
      {"type": "BoxCollider", "isTrigger": True, "size": [6, 4, 6], "center": [0, 2, 0]},
      {"type": "AudioSource", "playOnAwake": False}, level_clear]},
    canvas("Canvas", [
      {"id": "hud", "name": "HUD", "layer": "UI", "components": [stretch(), {"type": "CanvasGroup"}], "children": [
        label("LevelName", "", 30, rect((0.5, 1), pos=(0, -40), size=(700, 50)), [{"type": "SetLevelName"}]),
        label("Objective", "", 20, rect((0.5, 1), pos=(0, -85), size=(900, 40)), [{"type": "SetMissionObjective"}]),
        label("Clock", "00:00", 28, rect((0.5, 1), pos=(0, -130), size=(200, 44)), clock),
        label("Coins", "0", 24, rect((1, 1), pos=(-110, -40), size=(180, 40)), [{"type": "SetCoinsText"}]),
        label("TotalCash", "0", 24, rect((1, 1), pos=(-110, -85), size=(180, 40)), [{"type": "TotalCash"}], tag="TotalCash"),
        label("Money", "0", 24, rect((1, 1), pos=(-110, -130), size=(180, 40)), [{"type": "SetMoneyText"}]),
        label("Rank", "Rookie", 20, rect((0, 1), pos=(110, -130), size=(180, 40)), [{"type": "SetRankText"}]),
        label("Challenges", "0/0", 20, rect((0, 1), pos=(110, -175), size=(180, 40)), [{"type": "SetValueChallegesCom"}]),
        {"name": "Energy", "layer": "UI", "components": [rect((0, 1), pos=(160, -85), size=(280, 18)),
                                                         image((0.95, 0.8, 0.2, 1), False, 1.0), {"type": "SetEnergyBar"}]},
        {"name": "HealthBar", "tag": "HealthBar", "layer": "UI",
         "components": [rect((0, 1), pos=(160, -40), size=(280, 24)), image((0.85, 0.15, 0.15, 1), False, 1.0),
                        {"type": "PlayerHealthbar", "Health": 100, "DecreaseHealth": 20, "playerRagd": "ragdoll"}]},
        {"id": "parkingBar", "name": "ParkingBar", "layer": "UI",
         "components": [rect((0.5, 0), pos=(0, 120), size=(400, 20)), image((0.2, 0.6, 0.9, 1), False, 0.0)]},
        panel("Controls", "controls", [
          button("PauseButton", "II", (0, 0), (80, 80), [listener("GameManager", "GameManager", "gamepause")])],
          background=(0, 0, 0, 0), rc=rect((1, 0), pos=(-70, 70), size=(100, 100)))]}]),
    canvas("Panels", [
      panel("LevelClearedPanel", "clearedPanel", [
        label("Title", "Mission complete", 44, rect(pos=(0, 180), size=(900, 70))),
        leave("NextButton", "Next mission", (0, 40), "Next", "clearedPanel"),
        leave("ReplayButton", "Play again", (0, -50), "Replay", "clearedPanel"),
        leave("MainMenuButton", "Main menu", (0, -140), "Mainmenu", "clearedPanel")]),
      panel("GameOverPanel", "gameOverPanel", [
        label("Title", "Mission failed", 44, rect(pos=(0, 180), size=(900, 70))),
        leave("ReplayButton", "Try again", (0, 0), "Replay", "gameOverPanel"),
        leave("MainMenuButton", "Main menu", (0, -90), "Mainmenu", "gameOverPanel")]),
      panel("PausePanel", "pausePanel", [
        label("Title", "Paused", 44, rect(pos=(0, 220), size=(900, 70))),
        label("Objective", "", 22, rect(pos=(0, 150), size=(1000, 50)), [{"type": "SetMissionObjective"}]),
        leave("ResumeButton", "Resume", (0, 40), "Resume", "pausePanel"),
        leave("ReplayButton", "Restart", (0, -50), "Replay", "pausePanel"),
        leave("MainMenuButton", "Main menu", (0, -140), "Mainmenu", "pausePanel")]),
      panel("LoadingPanel", "loadingPanel", [
        label("Title", "Loading...", 36, rect(pos=(0, 60), size=(600, 60))),
        {"name": "Bar", "layer": "UI", "components": [rect(pos=(0, -40), size=(700, 24)), image((0.2, 0.8, 0.3, 1), False, 0.0),
                                                      {"type": "LoadingPercentage2", "_MyText": "percent"}],
         "children": [label("Percent", "0%", 20, rect(pos=(0, 40), size=(200, 40)), id="percent")]}],
        background=(0.05, 0.05, 0.08, 1))], sort=1),
  ]
  templates = [{"id": "ragdoll", "name": "PlayerRagdoll", "tag": "Untagged", "components": []}]
  return {"include": ["ui_shared.json", "city.json"], "objects": objects, "templates": templates}


for k in range(MISSIONS):
  with open(os.path.join(OUT, "level%d.json" % (k + 3)), "w", encoding="utf-8") as f:
    json.dump(mission("Level%d" % (k + 3)), f, ensure_ascii=False, indent=2)
    f.write("\n")
print("ok")
