# Writes scenes/city.json, the city every mission scene includes: ground, streets between blocks of
# buildings, walls where the streets end, parked cars and motorbikes, traffic routes, the driving HUD and
# the player's start point.
# This script is the source: change it and rerun it, never the JSON; tests/build/generated_scenes_test.cpp
# fails when the committed file differs from what this writes. The mission front end
# (scenes/mission_front_end.json) puts the player at START.
import json, os, sys

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "scenes")

STREETS = [-200, -100, 0, 100, 200]  # centre lines, both ways; streets are 20 wide
BLOCKS = [-150, -50, 50, 150]        # block centres between them; blocks are 80 square
LANE = 4                             # lane centre from the street's centre line (right-hand traffic)
CURB = 7.5                           # parked vehicles, from the centre line
RIDE = 1.0                           # height of a vehicle's origin above the road
HALF = 210                           # the streets end this far from the centre, every way
START = [4, 0, -50]                  # the player's start point, on the street x = 0
GENERATED_BY = "tools/make_city.py: edit the script and rerun it, not this file"


def rect(amin=(0.5, 0.5), amax=None, pos=(0, 0), size=(100, 40), pivot=(0.5, 0.5)):
  amax = amax or amin
  return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax), "pivot": list(pivot),
          "anchoredPosition": list(pos), "sizeDelta": list(size)}


def stretch():
  return rect((0, 0), (1, 1), (0, 0), (0, 0))


def image(color=(1, 1, 1, 1), raycast=True):
  return {"type": "Image", "sprite": "", "color": list(color), "raycastTarget": raycast}


def label(name, s, size, rc, id=None, align=None):
  text = {"type": "Text", "text": s, "fontSize": size}
  if align:
    text["alignment"] = align
  o = {"name": name, "layer": "UI", "components": [rc, text]}
  if id:
    o["id"] = id
  return o


def button(name, caption, pos, size, target, op):
  return {"name": name, "layer": "UI",
          "components": [rect(pos=pos, size=size), image((0.16, 0.3, 0.5, 1)),
                         {"type": "Button", "onClick": [{"target": target, "component": "TrafficManager", "operation": op}]}],
          "children": [label("Label", caption, 22, rect((0, 0), (1, 1), (0, 0), (-12, 0)), align="MiddleCenter")]}


def loop(x0, x1, z0, z1, step=25):
  # Counter-clockwise seen from above, so each side keeps to the right of its street.
  corners = [(x1 + LANE, z0 - LANE), (x1 + LANE, z1 + LANE), (x0 - LANE, z1 + LANE), (x0 - LANE, z0 - LANE)]
  points = []
  for i in range(4):
    a, b = corners[i], corners[(i + 1) % 4]
    length = max(abs(b[0] - a[0]), abs(b[1] - a[1]))
    n = max(1, int(length // step))
    for k in range(n):
      t = k / n
      points.append([round(a[0] + (b[0] - a[0]) * t, 2), RIDE, round(a[1] + (b[1] - a[1]) * t, 2)])
  return points


def car_parts(prefix, npc):
  p = (prefix + "_") if prefix else ""
  children = [
    {"id": p + "handle", "name": "Handle", "position": [-1.6, -0.4, 0.4]},
    {"id": p + "door", "name": "Door", "position": [-0.9, 0.0, 0.4]},
    {"id": p + "seat", "name": "Seat", "position": [-0.4, 0.1, 0.0]},
    {"id": p + "hood", "name": "HoodView", "position": [0, 1.1, 1.2]},
    {"name": "EntryTrigger", "tag": "EnteringTrigger", "position": [-1.8, 0, 0],
     "components": [{"type": "BoxCollider", "isTrigger": True, "size": [1.8, 2.0, 3.4]}]},
  ]
  seat = {"type": "CarComponents", "handleTrigger": p + "handle", "door": p + "door", "sitPoint": p + "seat",
          "driverRagd": "driverRagdoll",
          "cameraViewSetting": {"cameraViews": [p + "hood"], "distance": 6, "height": 2, "Angle": 15}}
  if npc:
    children.append({"id": p + "npc", "name": "Driver", "position": [-0.4, 0.1, 0.0]})
    seat["driver"] = p + "npc"
  return seat, children


def car(name, position, yaw, prefix="", npc=False, route=None, waypoint=0):
  seat, children = car_parts(prefix, npc)
  components = [{"type": "Rigidbody", "mass": 1200, "angularDrag": 0.3},
                {"type": "BoxCollider", "size": [1.8, 1.0, 4.2]},
                {"type": "DriveState"},
                {"type": "VehicleController"},
                seat]
  if npc:
    driver = {"type": "TrafficDriver", "cruiseSpeed": 9}
    if route:
      driver["route"] = route
      driver["waypoint"] = waypoint
    components.append(driver)
  o = {"name": name, "position": list(position), "rotation": [0, yaw, 0], "components": components,
       "children": children}
  return o


def bike(name, position, yaw, prefix=""):
  p = (prefix + "_") if prefix else ""
  # Two close pairs of wheels carry the bike on the ray-cast vehicle; so narrow a track cannot hold it up
  # by itself, so the stabiliser does, standing and under full throttle alike.
  wheels = [{"connection": [x, -0.3, z], "radius": 0.35, "suspensionRestLength": 0.25, "steered": z > 0,
             "driven": z < 0} for z in (0.75, -0.75) for x in (0.22, -0.22)]
  return {"name": name, "position": list(position), "rotation": [0, yaw, 0],
          "components": [{"type": "Rigidbody", "mass": 260, "angularDrag": 0.5},
                         {"type": "BoxCollider", "size": [0.6, 0.8, 2.0]},
                         {"type": "DriveState"},
                         {"type": "VehicleController", "wheels": wheels, "engineTorque": 70, "maxSteerAngle": 28,
                          "uprightStiffness": 80, "uprightDamping": 12},
                         {"type": "BikeComponents", "handleTrigger": p + "handle", "sitPoint": p + "seat",
                          "driverRagd": "driverRagdoll",
                          "cameraViewSetting": {"cameraViews": [], "distance": 4, "height": 1.5, "Angle": 12}}],
          "children": [
            {"id": p + "handle", "name": "Handle", "position": [-1.0, -0.4, 0]},
            {"id": p + "seat", "name": "Seat", "position": [0, 0.4, -0.2]},
            {"name": "EntryTrigger", "tag": "EnteringTrigger", "position": [-0.9, 0, 0],
             "components": [{"type": "BoxCollider", "isTrigger": True, "size": [1.4, 2.0, 2.4]}]}]}


def buildings():
  out = []
  n = 0
  for bx in BLOCKS:
    for bz in BLOCKS:
      # Two buildings fill each block, so there is no ground between or under them to walk on.
      for side in (-1, 1):
        n += 1
        height = 12 + (n * 7) % 30
        out.append({"name": "Building%d" % n, "position": [bx + side * 20, height / 2, bz],
                    "components": [{"type": "BoxCollider", "size": [40, height, 80]}]})
  # Roof decoration on the first block: a sign whose picture scrolls and a fan that turns.
  out[0]["children"] = [
    {"name": "ScrollingSign", "position": [0, out[0]["position"][1] + 3, 0],
     "components": [{"type": "MeshRenderer", "mesh": "sign", "size": [12, 5, 0.4], "material": "Billboard_Scroll"},
                    {"type": "SetScrollSpeed", "speed": 0.25}]},
    {"name": "RoofFan", "position": [10, out[0]["position"][1] + 1, 20],
     "components": [{"type": "MeshRenderer", "mesh": "fan", "size": [3, 0.3, 3]}, {"type": "Rotate", "speed": [0, 90, 0]}]}]
  return out


def edge():
  # Invisible walls along the end of every street: past them is no ground, only a fall.
  walls = []
  thick, high = 2, 30
  reach = HALF + thick / 2
  for name, pos, size in (("North", [0, high / 2, reach], [2 * HALF + 2 * thick, high, thick]),
                          ("South", [0, high / 2, -reach], [2 * HALF + 2 * thick, high, thick]),
                          ("East", [reach, high / 2, 0], [thick, high, 2 * HALF]),
                          ("West", [-reach, high / 2, 0], [thick, high, 2 * HALF])):
    walls.append({"name": name + "Wall", "position": pos, "components": [{"type": "BoxCollider", "size": size}]})
  return {"name": "CityEdge", "children": walls}


def streets():
  # The ground is the streets themselves, one flat strip each way per street, as one triangle mesh: wheel
  # rays against a mesh are exact, where long thin boxes give slightly tilted normals.
  vertices, triangles = [], []
  half = HALF
  for s in STREETS:
    for x0, x1, z0, z1 in ((-half, half, s - 10, s + 10), (s - 10, s + 10, -half, half)):
      base = len(vertices)
      vertices += [[x0, 0, z0], [x0, 0, z1], [x1, 0, z1], [x1, 0, z0]]
      triangles += [base, base + 1, base + 2, base, base + 2, base + 3]
  # Footsteps name the street's material; the renderer's box is the whole city's ground.
  return {"name": "Streets", "components": [{"type": "MeshCollider", "vertices": vertices, "triangles": triangles},
                                            {"type": "MeshRenderer", "mesh": "streets", "center": [0, -0.01, 0],
                                             "size": [2 * half, 0.02, 2 * half], "material": "Asphalt_Street",
                                             "mainTexture": "Asphalt_Diffuse"},
                                            {"type": "FootStepHandler", "stepHandleType": "materialName"}]}


def pedestrian():
  locomotion = {"parameters": [{"name": "Forward", "type": "float"}, {"name": "Turn", "type": "float"}],
                "layers": [{"states": [{"name": "Locomotion"}]}]}
  screams = [{"name": "pedestrian_death" + str(i), "length": 1.2} for i in (1, 2, 3)]
  return {"id": "pedestrian", "name": "Pedestrian", "tag": "Human",
          "components": [{"type": "Rigidbody", "mass": 70, "isKinematic": True},
                         {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.3, "height": 1.8},
                         {"type": "NavMeshAgent", "speed": 1.5, "radius": 0.4, "height": 1.8, "stoppingDistance": 0.5},
                         {"type": "Animator", "controller": locomotion},
                         {"type": "CharacterMover", "walkSpeed": 1.5, "runSpeed": 4},
                         {"type": "AudioSource", "playOnAwake": False},
                         {"type": "AICharacterControl", "healthCounter": 30, "deathSoundClips": screams,
                          "ragdoll": "pedestrianRagdoll"},
                         {"type": "DestroyGameObject", "myBody": "pedestrianBody", "human": True}],
          "children": [{"id": "pedestrianBody", "name": "Body",
                        "components": [{"type": "MeshRenderer", "mesh": "pedestrian", "center": [0, 0.9, 0],
                                        "size": [0.6, 1.8, 0.4]}]}]}


def pedestrian_ragdoll():
  # Hips carry the spine and the legs, the spine the head; each hangs on its parent at its own origin.
  def piece(name, position, collider, children=()):
    return {"name": name, "position": position, "components": [collider], "children": list(children)}
  head = piece("Head", [0, 0.55, 0], {"type": "SphereCollider", "radius": 0.12})
  spine = piece("Spine", [0, 0.15, 0], {"type": "CapsuleCollider", "center": [0, 0.25, 0], "radius": 0.16,
                                          "height": 0.55}, [head])
  legs = [piece(side + "Leg", [x, -0.05, 0], {"type": "CapsuleCollider", "center": [0, -0.42, 0], "radius": 0.08,
                                              "height": 0.85}) for side, x in (("Left", -0.1), ("Right", 0.1))]
  hips = piece("Hips", [0, 0.95, 0], {"type": "BoxCollider", "size": [0.32, 0.2, 0.2]}, [spine] + legs)
  # The body goes after a few seconds, so the pavement does not fill with obstacles.
  return {"id": "pedestrianRagdoll", "name": "PedestrianRagdoll",
          "components": [{"type": "Ragdoll", "pieceMass": 8}, {"type": "DestroyRagdolls"}],
          "children": [hips]}


def city():
  routes = {
    "ringInner": loop(-100, 100, -100, 100),
    "ringOuter": loop(-200, 200, -200, 200),
    "loopEast": loop(100, 200, -200, 200),
    "loopWest": loop(-200, -100, -100, 100),
  }
  objects = [
    {"name": "City", "components": [{"type": "WalkableSurface"}], "children": [
      streets(),
      {"name": "Buildings", "children": buildings()}]},
    edge(),
    {"name": "PlayerStart", "position": START},
    {"name": "Routes", "children": [
      {"id": name, "name": name, "components": [{"type": "TrafficRoute", "points": points}]}
      for name, points in routes.items()]},
    car("ParkedCar1", [CURB, RIDE, -42], 0, "p1"),
    car("ParkedCar2", [-CURB, RIDE, -60], 180, "p2"),
    car("ParkedCar3", [100 + CURB, RIDE, 40], 0, "p3"),
    car("ParkedCar4", [40, RIDE, -100 - CURB], 90, "p4"),
    bike("ParkedBike1", [-CURB, 0.8, -25], 180, "b1"),
    bike("ParkedBike2", [50, 0.8, CURB], 90, "b2"),
  ]
  # A jogger up and down the north street, far from the start, between two stops at its ends.
  objects += [
    {"id": "joggerWest", "name": "JoggerStopWest", "position": [-150, 0, 200]},
    {"id": "joggerEast", "name": "JoggerStopEast", "position": [150, 0, 200]},
    {"name": "Jogger", "position": [-100, 0, 200],
     "components": [{"type": "CharacterController", "radius": 0.4, "height": 1.8},
                    {"type": "AIScript", "waypoints": ["joggerWest", "joggerEast"]}]},
  ]
  inner = routes["ringInner"]
  outer = routes["ringOuter"]
  objects.append(car("TrafficCar1", inner[0], 0, "t1", npc=True, route="ringInner", waypoint=1))
  objects.append(car("TrafficCar2", outer[len(outer) // 2], 180, "t2", npc=True, route="ringOuter",
                     waypoint=len(outer) // 2 + 1))
  objects += [
    {"id": "traffic", "name": "TrafficManager",
     "components": [{"type": "TrafficManager", "vehicleCamera": "vehicleCamera", "vehicleTemplates": ["trafficCar"],
                     "currentVehicles": 2, "maxVehicles": 12, "minSpawnDistance": 40, "maxSpawnDistance": 160,
                     "spawnClearance": 12, "spawnInterval": 0.5, "maxHumans": 20},
                    # Pedestrians stand on the streets' mesh out of the camera's sight, a few at a time.
                    {"type": "PedestrianSpawner", "humanTemplates": ["pedestrian"], "minSpawnDistance": 30,
                     "maxSpawnDistance": 120, "spawnInterval": 0.5, "spawnsPerAttempt": 2, "spawnClearance": 3}]},
    {"id": "vehicleCamera", "name": "VehicleCamera", "position": [0, 5, -10],
     "components": [{"type": "Camera", "enabled": False}, {"type": "VehicleCamera", "enabled": False}]},
    {"id": "miniMapCamera", "name": "MiniMapCamera", "position": [0, 300, 0], "rotation": [90, 0, 0],
     "components": [{"type": "Camera", "orthographic": True, "orthographicSize": 120}]},
    {"id": "bigMapCamera", "name": "BigMapCamera", "position": [0, 400, 0], "rotation": [90, 0, 0],
     "components": [{"type": "Camera", "orthographic": True, "orthographicSize": -600, "enabled": False}]},
    {"id": "mapPlane", "name": "MapPlane", "position": [0, -0.9, 0]},
    {"id": "drivingHud", "name": "DrivingHUD", "layer": "UI",
     "components": [{"type": "Canvas", "sortOrder": 0}, {"type": "CanvasGroup"},
                    {"type": "CanvasScaler", "referenceResolution": [1280, 720], "screenMatchMode": "Expand"},
                    stretch(),
                    {"type": "GameUI",
                     "panels": {"tachometer": "tachometer", "miniMap": "miniMap", "bigMap": "bigMap",
                                "vehicleControl": "vehicleControl", "playerControl": "playerControl"},
                     "mapUI": {"playerIcon": "playerIcon", "miniMapView": "miniMapCamera", "bigMapView": "bigMapCamera",
                               "mapPlane": "mapPlane"},
                     "vehicleUI": {"tachometerNeedle": "needle", "barShiftGUI": "shiftBar", "speedText": "speedText",
                                   "gearText": "gearText"}}],
     "children": [
       {"id": "tachometer", "name": "Tachometer", "layer": "UI", "active": False,
        "components": [rect((0, 0), pos=(430, 200), size=(300, 300)), image((0, 0, 0, 0.5), False)],
        "children": [
          {"id": "needle", "name": "Needle", "layer": "UI",
           "components": [rect(pos=(0, 0), size=(120, 8), pivot=(0, 0.5)), image((1, 0.3, 0.1, 1), False)]},
          {"id": "shiftBar", "name": "ShiftBar", "layer": "UI",
           "components": [rect(pos=(0, -110), size=(220, 14), pivot=(0, 0.5)), image((0.2, 0.9, 0.3, 1), False)]},
          label("Speed", "0", 40, rect(pos=(0, -50), size=(160, 50)), id="speedText"),
          label("Gear", "N", 32, rect(pos=(0, 50), size=(80, 44)), id="gearText")]},
       {"id": "miniMap", "name": "MiniMap", "layer": "UI",
        "components": [rect((0, 0), pos=(140, 140), size=(240, 240)), image((0.2, 0.2, 0.2, 0.6), False)]},
       {"id": "bigMap", "name": "BigMap", "layer": "UI", "active": False,
        "components": [stretch(), image((0.1, 0.1, 0.1, 0.9))]},
       {"id": "vehicleControl", "name": "DriveControls", "layer": "UI",
        # At the wheel the mouse does not look around: the pointer is free for these buttons.
        "components": [stretch(), {"type": "CanvasGroup", "alpha": 0, "interactable": False, "blocksRaycasts": False},
                       {"type": "FreePointer"}],
        "children": [button("GetOutButton", "Get out", (540, 80), (140, 60), "traffic", "EnterOrLeaveVehicle")]},
       {"id": "playerControl", "name": "PlayerControls", "layer": "UI",
        "components": [stretch(), {"type": "CanvasGroup"}],
        "children": [button("GetInButton", "Get in", (540, 80), (140, 60), "traffic", "EnterOrLeaveVehicle")]}]},
  ]
  parked_template = car("TrafficCar", [0, 0, 0], 0, "", npc=True)
  parked_template["id"] = "trafficCar"
  # Far from the player and out of sight, a spawned car goes so the manager can bring one nearer.
  parked_template["children"].append({"id": "trafficCarBody", "name": "Body",
                                      "components": [{"type": "MeshRenderer", "mesh": "car", "size": [1.8, 1.0, 4.2]}]})
  # Past the ring cars are spawned in, so a car is not taken away as soon as it arrives.
  parked_template["components"].append({"type": "DestroyGameObject", "clearDistance": 200, "myBody": "trafficCarBody",
                                        "vehicle": True})
  templates = [
    parked_template,
    {"id": "driverRagdoll", "name": "DriverRagdoll",
     "components": [{"type": "Rigidbody", "mass": 70}, {"type": "CapsuleCollider", "radius": 0.3, "height": 1.7}]},
    {"id": "playerIcon", "name": "PlayerIcon"},
    # Its origin at the feet, where the crowd agent stands on the mesh; the body follows the agent.
    pedestrian(),
    pedestrian_ragdoll(),
  ]
  return {"generatedBy": GENERATED_BY, "objects": objects, "templates": templates}


with open(os.path.join(OUT, "city.json"), "w", encoding="utf-8") as f:
  json.dump(city(), f, ensure_ascii=False, indent=1)
  f.write("\n")
print("ok")
