"""The gameplay scene "scene_day": the skeleton every level relies on (controller, sound, the bus
and its children, the HUD and panels, markers, day and night, environment), then the ten levels
from levels/levelNN.py, then placeholders for anything a level left out."""
import importlib
import math
import os
import sys

from sg import clearance, kit, shared, sound, ui, vehicles
from sg.core import Comp, Node, Scene
from sg.kit import bind, cue
from sg.level import Arrays, Level, REGION_SPACING

LEVEL_COUNT = 10
# What each level pays when it is completed: more for the later, longer ones. The first
# vehicle of the shop is within reach after four levels.
LEVEL_CASH = [250 + 100 * i for i in range(LEVEL_COUNT)]
# Where a region's levels may go: x within REGION_HALF_WIDTH of its axis, z within REGION_Z_RANGE.
REGION_HALF_WIDTH = 600.0
REGION_Z_RANGE = (-300.0, 1100.0)
FIELD_BEYOND = 500.0  # grass beyond the edge wall, to the horizon
EDGE_THICKNESS = 2.0
# Region of each level index: levels 4 and 5 share region 3, levels 6 and 8 share region 5.
REGION = [0, 1, 2, 3, 3, 5, 6, 5, 8, 9]

CLIPS = {"doorSound": "door", "reversesound": "reverse_beep", "stopvoice": "voice_stop_here", "horn1": "horn1",
         "horn2": "horn2", "stopTolisten": "voice_stop_to_listen", "otherdriver": "voice_other_driver",
         "stopforstudent": "voice_stop_for_students", "doorOpen": "door_open", "doorclose": "door_close",
         "leftindicatorON": "indicator_left_on", "leftindicatorOFF": "indicator_left_off",
         "righttindicatorON": "indicator_right_on", "righttindicatorOFF": "indicator_right_off",
         "hazardsON": "hazards_on", "hazardsOFF": "hazards_off", "cameraChange": "camera_change",
         "openBusDoor": "voice_open_the_door", "openDoorTOgetoff": "voice_door_to_get_off"}

# What each level's scripts use, by array and index: (level index, kind, shown at load).
# Kinds: "group" (an object the scripts show or hide), "riders" (a group of figures), "marker",
# "skip" (a skip button bound to the level's skip).
REQUIRED = {
    "obj": {0: (0, "group", True), 1: (0, "group", True), 2: (0, "group", True), 3: (0, "group", True),
            4: (0, "group", False), 6: (2, "group", False), 8: (3, "group", False), 9: (5, "group", False),
            11: (6, "riders", False), 12: (6, "group", False), 13: (2, "group", False), 14: (7, "group", False),
            16: (7, "group", False), 17: (7, "skip", True), 18: (8, "group", False), 19: (8, "group", False),
            20: (9, "group", False), 21: (9, "group", True)},
    "passenger": {2: (1, "riders", False), 3: (2, "riders", False), 4: (2, "riders", True),
                  5: (2, "riders", True), 6: (2, "riders", False), 7: (4, "riders", True),
                  8: (4, "riders", False), 10: (3, "riders", False), 11: (3, "riders", True),
                  12: (3, "riders", True), 13: (3, "riders", False), 14: (3, "riders", True),
                  15: (3, "riders", False), 16: (5, "riders", True), 17: (5, "riders", False),
                  24: (8, "riders", True), 25: (8, "riders", False), 26: (9, "riders", False),
                  27: (9, "riders", True), 28: (9, "riders", False), 29: (9, "riders", False),
                  30: (9, "riders", True)},
    "dummy_pos": {1: (1, "marker", True), 2: (2, "marker", True), 3: (2, "marker", True), 4: (2, "marker", True),
                  5: (3, "marker", True), 6: (3, "marker", True), 7: (3, "marker", True), 8: (5, "marker", True),
                  12: (8, "marker", True), 13: (9, "marker", True), 14: (9, "marker", True),
                  15: (9, "marker", True)},
    "skip": {0: (0, "skip", True), 1: (2, "skip", False), 2: (4, "skip", False), 4: (8, "skip", False)},
    "cameraa": {0: (0, "group", True)},
}
ARRAY_LENGTH = {"obj": 22, "passenger": 31, "dummy_pos": 16, "skip": 5, "cameraa": 1}
SKIP_OPS = {0: ["Skip_Cutscene_L1"], 1: ["Skip_Cutscene_L3"], 2: ["Skip_Cutscene_L5", "engine"],
            4: ["Skip_Cutscene_L9"], "obj17": ["Skip_Cutscene_L8"]}
# Where the scripts expect an entry to sit: (array, index) -> (parent array, index), child 0 of it.
NESTED = {("skip", 1): ("obj", 13), ("skip", 4): ("obj", 19), ("obj", 17): ("obj", 16)}


class Day:
    """The scene under construction, with the pieces level files attach to."""

    def __init__(self):
        self.scene = Scene("scene_day", ambient=1.0, sky="sky_day")
        self.arrays = Arrays()
        self.placeholders = []
        s = self.scene
        self.gm = s.add(Node("GameManager"))
        self.firebase = s.add(Node("FirebaseCall").comp("FirebaseCall"))
        self.music = s.add(Node("MusicCntrl"))
        self.music.comp("AudioSource", volume=1.0)
        self.music.comp("MusicCntrl", source=self.music, **CLIPS)
        s.add(Node("Ambience").comp("AudioSource", clip="ambience_street", volume=0.5, loop=True,
                                    play_on_enable=True))
        self.bus = s.add(build_bus(self))
        self.rig = s.add(build_rig(self))
        self.canvas = s.add(Node("Canvas"))
        build_hud(self)
        self.bus.comp("Respawn", lowest=-20, message=self.hud["back_on_road"], message_time=3)
        self.markers = s.add(Node("Markers"))
        self.world = s.add(Node("World"))
        # Parked cars and police cars of every region ("Fail" obstacles off the routes; read by no
        # script, named by the controller's traffic fields).
        self.traffic = s.add(Node("Traffic"))
        self.regions = {}
        self.edges = []
        self.night = None
        self.levels_group = None
        self.level_roots = []
        self.highdevice = []

    def set(self, array, k, node, level):
        table = getattr(self.arrays, array)
        if k in table and table[k] is not node:
            raise ValueError(f"{array}[{k}] set twice")
        table[k] = node
        self.arrays.owner[(array, k)] = level

    def region(self, r):
        if r not in self.regions:
            self.regions[r] = self.world.add(Node(f"Region{r}"))
            self.world_region_base(r)
        return self.regions[r]

    def night_region(self, r):
        name = f"Region{r}"
        try:
            return self.night.child(name)
        except KeyError:
            return self.night.add(Node(name))

    def world_region_base(self, r):
        """The ground of a region: grass to the horizon (its collider too) and, around where the
        levels are, a wall that holds the bus in."""
        x0 = REGION_SPACING * r
        region = self.regions[r]
        (west, east), (south, north) = (x0 - REGION_HALF_WIDTH, x0 + REGION_HALF_WIDTH), REGION_Z_RANGE
        region.add(kit.ground("Ground", (x0, (south + north) / 2), (REGION_SPACING, north - south + 2 * FIELD_BEYOND)))
        edge = region.add(Node("Edge"))
        for name, a, b in (("South", (west, south), (east, south)), ("North", (west, north), (east, north)),
                           ("West", (west, south), (west, north)), ("East", (east, south), (east, north))):
            mid = [(a[0] + b[0]) / 2, 0, (a[1] + b[1]) / 2]
            length = math.hypot(b[0] - a[0], b[1] - a[1]) + EDGE_THICKNESS
            yaw = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1])) + 90
            # Thick enough that a bus at its top speed never passes through in one physics step.
            edge.add(kit.box(name, mid, [length, 1.5, EDGE_THICKNESS], "wall", rot=[0, yaw, 0], solid=True))
        self.edges.append(edge)


def build_bus(day):
    bus = Node("Bus", tag="Player")
    wheels = []
    for nm, x, z in (("WheelFL", -1.1, 3.4), ("WheelFR", 1.1, 3.4), ("WheelRL", -1.1, -3.6), ("WheelRR", 1.1, -3.6)):
        # The controller keeps each wheel's rest rotation (its local y along the axle) and turns
        # it; the model's wheel follows.
        wheels.append(bus.add(Node(nm, pos=[x, 0.5, z], rot=[0, 0, 90])))
    door = bus.add(kit.door_leaf("Door"))
    day.engine_sound = sound.bus_engine(bus)
    # The door scenes: shown by the stop zones, each plays once per level (they stay shown).
    # The scripts of first pick-ups and drop-offs set the door as a flag, which the int-kind
    # door animator ignores, so these scenes open and shut the door themselves. They set the state
    # they need rather than flip it: the player may have opened the door while driving.
    # Each films the door with its own door camera, above the driving camera, from the bus's halt
    # while its riders board or leave, and gives the view back (the scenes stay shown) before any
    # level hands the controls back: a player does not drive through a close-up of the door. A
    # level's script may keep the driving camera off for longer: its stop's own camera follows.
    pick = bus.add(Node("DoorScenePick", active=False).comp("Animator"))
    kit.staged(pick, 8.0, [cue(1.0, bus, "Player", "CUTSCENE1"), cue(2.7, bus, "Player", "OpenDoor"),
                           cue(7.7, bus, "Player", "ShutDoor")], shot=pick.add(kit.door_camera()), window=(0.8, 6.6))
    pick2 = bus.add(Node("DoorScenePick2", active=False).comp("Animator"))
    # The second pick-ups board for 5 s from 2.3 s (two of them for 8 s: their stop's camera).
    kit.staged(pick2, 7.2, [cue(1.0, bus, "Player", "Pick2nd")], shot=pick2.add(kit.door_camera()),
               window=(1.0, 7.2))
    drop = bus.add(Node("DoorSceneDrop", active=False).comp("Animator"))
    kit.staged(drop, 10.5, [cue(1.5, bus, "Player", "OpenDoor"), cue(5.5, bus, "Player", "Drop"),
                            cue(9.5, bus, "Player", "ShutDoor")], shot=drop.add(kit.door_camera()), window=(1.0, 10.5))
    # Light over the door while a door scene plays.
    for scene in (pick, pick2, drop):
        scene.add(Node("DoorLight", pos=[1.4, 2.8, 4.4], comps=[
            kit.shape("box", [0.1, 0.1, 0.6], "sign_led"),
            {"type": "Light", "intensity": 1.2, "range": 6, "color": [1, 0.8, 0.4]}]))
    timelines = {}
    for k in (1, 2, 3):
        timelines[f"timeline_pick_{k}"] = bus.add(kit.walkers(
            f"BoardingScene{k}", kit.boarding_routes((0, 0, 0), 0, 3, from_side=3.0), seed=k, sits=True))
        timelines[f"timeline_drop_{k}"] = bus.add(kit.walkers(
            f"DropScene{k}", kit.leaving_routes((0, 0, 0), 0, 3), seed=k + 3))
    sit = bus.add(Node("SeatedRiders"))
    dbl = bus.add(Node("SeatedRiders2", active=False))
    # Seat rows from behind the door (z 4.4) to the back wall (z -5.5), every rider inside the body.
    # At the model's window seats (its seat_NN markers: the floor, 0.35 m up), either side.
    for i in range(6):
        sit.add(kit.seated(f"S{i}", [(-0.94 if i % 2 else 0.94), 0.35, 2.6 - 0.8 * i], 0, kit.SHIRTS[i % 6]))
        dbl.add(kit.seated(f"S{i}", [(0.94 if i % 2 else -0.94), 0.35, 2.2 - 0.8 * i], 0, kit.SHIRTS[(i + 3) % 6]))
    leaving = bus.add(kit.walkers("LeavingRiders", kit.leaving_routes((0, 0, 0), 0, 3), seed=2))
    leaving.add(kit.camera("Camera", [7.0, 2.2, 10.0], look_at=[1.4, 1.2, 4.0]))
    leaving10 = bus.add(kit.walkers("LeavingRidersL10", kit.leaving_routes((0, 0, 0), 0, 4), seed=4))
    leaving10.add(kit.camera("Camera", [-1.0, 2.5, 13.0], look_at=[2.0, 1.0, 4.0]))
    lamps = bus.add(Node("Headlamps"))
    heads = []
    for nm, x in (("LampL", -0.9), ("LampR", 0.9)):
        heads.append(lamps.add(Node(nm, pos=[x, 1.0, 5.5], comps=[
            {"type": "Light", "enabled": False, "intensity": 2.5, "range": 40, "color": [1, 0.95, 0.8],
             "spot_angle": 45}])))
    # Each vehicle of the shop, shown when it is the chosen one, with its handling: its model's
    # wheels turn with the controller's, its door leaves with the door's, its head and tail lamps
    # light with the headlights.
    looks = []
    for i in range(len(vehicles.VEHICLES)):
        v = bus.add(vehicles.looks(
            f"Vehicle{i}", i, active=(i == 0),
            follow_nodes=["wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr", "door_front_1", "door_front_2",
                          "door_mid_1", "door_mid_2"],
            follow=wheels + [door.child("Leaf"), door.child("Leaf2"), door.child("Leaf"), door.child("Leaf2")],
            lamp_nodes=["lamp_head_l", "lamp_head_r", "lamp_tail_l", "lamp_tail_r"], lamps=heads + heads))
        v.comps.append(vehicles.handling(i))
        looks.append(v)
    # The driving camera's views that sit on the bus.
    hood = bus.add(Node("HoodView", pos=[-0.6, 2.5, 4.9]))
    hood.comp("ConfigurableJoint")
    hood.comp("HoodCamera", rotationSpeed=2, minXRotation=-30, maxXRotation=30, joint=Comp(hood, "ConfigurableJoint"))
    wheel_view = bus.add(Node("WheelView", pos=[1.7, 0.9, 2.6], rot=[5, -4, 0]))
    fixed = bus.add(Node("FixedView", pos=[0, 6.5, -16], rot=[16, 0, 0]))
    cinematic = bus.add(Node("CinematicView", pos=[6, 2.5, 12], rot=[8, 205, 0]))
    day.views = (hood, wheel_view, fixed, cinematic)
    bus.comp("RigidBody", mass=8000, angular_drag=0.5)
    bus.comp("BoxCollider", center=[0, 1.75, 0], size=[2.5, 2.5, 11.0])
    bus.comp("BusController", wheels=wheels, wheel_radius=0.5, suspension_rest_length=0.3, suspension_stiffness=20,
             friction_slip=10, **vehicles.VEHICLES[0]["handling"])
    bus.comp("ChosenVehicle", vehicles=looks)
    bus.comp("Autopilot", enabled=False, speed=8, reach=4)
    day.bus_parts = dict(door=door, pick=pick, pick2=pick2, drop=drop, timelines=timelines, sit=sit, dbl=dbl,
                         leaving=leaving, leaving10=leaving10, lamps=lamps)
    return bus


def build_rig(day):
    hood, wheel_view, fixed, cinematic = day.views
    rig = Node("rccCamera")
    rig.comp("DrivingCamera", target=day.bus, use_hood=True, use_wheel=True, use_fixed=True, use_cinematic=True,
             use_top=True, hood_view=hood, wheel_view=wheel_view, fixed_view=fixed, cinematic_view=cinematic,
             distance=13, height=4.5, top_height=30)
    # Large devices see further (the controller raises the far plane to 200 m on them).
    rig.add(Node("rcc_cam").comp("Camera", far_clip_plane=150, field_of_view=60))
    return rig


def build_hud(day):
    c = day.canvas
    gm, fb, bus, rig = day.gm, day.firebase, day.bus, day.rig

    def G(op):
        return bind(gm, "GameManager", op)

    hud = c.add(Node("uiHide", active=False))
    # Driving controls: pedals for touch buttons, tilt and wheel; left/right for touch buttons;
    # a tilt sensor, a steering wheel and a joystick for the other schemes; reverse for all.
    def control(name, role, anchor, offset, size, icon, schemes=None, key=None, axis=None, drag=None, press=None):
        n = hud.add(Node(name))
        n.comps.append(ui.rect(anchor, offset, size, (0.15, 0.15, 0.18), 0.7, icon=icon, layer=1))
        n.comp("DrivingControl", role=role, schemes=schemes, key=key, axis=axis, drag_range=drag)
        if press:
            n.comp("Button", bindings=press)
        return n

    control("Throttle", "throttle", (1, 1), (-90, -120), (120, 180), "pedal_gas", [0, 1, 2], key="up",
            press=[G("ReverseSound_off")])
    control("Brake", "brake", (1, 1), (-230, -100), (120, 140), "pedal_brake", [0, 1, 2], key="down")
    control("Reverse", "reverse", (1, 1), (-360, -90), (100, 100), "reverse", key="r", press=[G("ReverseSound")])
    control("SteerLeft", "left", (0, 1), (90, -100), (130, 130), "arrow_left", [0], key="left")
    control("SteerRight", "right", (0, 1), (250, -100), (130, 130), "arrow_right", [0], key="right")
    control("Tilt", "steer", (0, 1), (170, -100), (200, 80), "tilt", [1], axis="Tilt")
    control("Wheel", "steer", (0, 1), (180, -150), (260, 260), "wheel", [2], axis="Horizontal", drag=150)
    control("Joystick", "joystick", (0, 1), (170, -150), (220, 220), "joystick", [3], drag=100)
    # The keyboard drives in every scheme: where a scheme has no pedal or arrow of its own for a
    # key, a control with nothing on screen takes that key (the wheel follows the arrows' axis).
    for name, role, key, schemes in (("KeyThrottle", "throttle", "up", [3]), ("KeyBrake", "brake", "down", [3]),
                                     ("KeyLeft", "left", "left", [1, 3]), ("KeyRight", "right", "right", [1, 3])):
        hud.add(Node(name).comp("DrivingControl", role=role, schemes=schemes, key=key))
    dash = [("Pause", "pause", [bind(fb, "FirebaseCall", "LevelPause"), G("pause")]),
            ("Camera", "camera", [bind(rig, "DrivingCamera", "ChangeCamera")]),
            ("DoorButton", "door", [bind(bus, "Player", "Door")]),
            ("IndicatorLeft", "indicator_left", [G("Indicator_Left")]),
            ("IndicatorRight", "indicator_right", [G("Indicator_Right")]),
            ("Hazards", "hazards", [G("Indicator_Hazard")]),
            ("Lights", "headlights", [G("HeadLights")]),
            ("Horn", "horn", [G("Horn")]),
            ("Mirrors", "mirrors", [G("BusMirrors")])]
    # The top-right corner (x >= 960, y < 50 on the reference) belongs to the driving banner: pause sits
    # top left, the rest of the dashboard in a row that ends short of the banner.
    for i, (nm, icon, bd) in enumerate(dash):
        anchor = (0, 0)
        off = (50, 44) if nm == "Pause" else (215 + 90 * (i - 1), 44)
        hud.add(ui.button(nm, None, bd, anchor=anchor, offset=off, size=(76, 76), icon=icon, layer=2,
                          color=(0.12, 0.12, 0.15)))
    speed = hud.add(ui.text("Speedo", "0 km/h", anchor=(0.5, 1), offset=(0, -40), size=(200, 50), font=28,
                            layer=1).comp("Speedometer", bus=day.bus))
    speed.comps[0].update(color=[0.12, 0.12, 0.15], alpha=0.6)
    # Where to go: the next stop's distance, and an arrow towards it, above the speed readout.
    guide = hud.add(ui.text("Guidance", "", anchor=(0.5, 1), offset=(25, -100), size=(250, 44), font=24, layer=1))
    guide.comps[0].update(color=[0.12, 0.12, 0.15], alpha=0.6)
    arrow = guide.add(Node("Arrow", comps=[ui.rect((0.5, 1), (-125, -100), (44, 44), (0.95, 0.75, 0.15), 0.9,
                                                   icon="arrow_up", layer=1)]))
    # The level's map, top right under the banner: the route in dots, the next stop, the bus.
    anchor, at, side = (1, 0), (-112, 152), 180
    m = hud.add(Node("Map", comps=[ui.rect(anchor, at, (side, side), (0.1, 0.12, 0.15), 0.55, layer=1)]))
    dots = [m.add(Node(f"Dot{i}", comps=[ui.rect(anchor, at, (5, 5), (0.85, 0.85, 0.9), 0.9, layer=1)]))
            for i in range(48)]
    stop = m.add(Node("Stop", comps=[ui.rect(anchor, at, (18, 18), (0.95, 0.75, 0.15), 0.0, icon="star", layer=1)]))
    here = m.add(Node("Bus", comps=[ui.rect(anchor, at, (12, 12), (0.2, 0.8, 1.0), 1.0, layer=1)]))
    guide.comp("Guidance", manager=gm, arrow=Comp(arrow, "UiRect"), map=Comp(m, "UiRect"), mapDots=dots,
               mapBus=Comp(here, "UiRect"), mapStop=Comp(stop, "UiRect"))

    # Above the story scenes' bottom letterbox bar (it shows while they play).
    c.add(ui.button("engineStart", None, [G("engine"), sound.start_engine(day.engine_sound)], anchor=(0.5, 1),
                    offset=(0, -175), size=(150, 150), icon="key", color=(0.8, 0.15, 0.15), layer=ui.ENGINE_START, active=False))
    # What a bus that fell out of the world is told when it is put back on the road.
    back = c.add(ui.text("BackOnRoad", "Back on the road at the last checkpoint", anchor=(0.5, 0.3), size=(760, 64),
                         font=34, layer=3, active=False))
    back.comps[0].update(color=[0.1, 0.1, 0.12], alpha=0.7)
    mirrors = c.add(Node("BusMirrors", active=False))
    for nm, ax, ox in (("MirrorLeft", 0, 130), ("MirrorRight", 1, -130)):
        m = mirrors.add(Node(nm))
        # Below the dashboard row and the banner.
        m.comps.append(ui.rect((ax, 0), (ox, 150), (220, 110), (0.5, 0.6, 0.7), 0.9, icon="mirror", layer=3))
    ind = c.add(Node("IndicatorSound", active=False))
    ind.comps.append(ui.rect((0.5, 0), (0, 140), (80, 50), (0.1, 0.8, 0.2), 0.0, icon="indicator", layer=3))
    ind.comp("AudioSource", clip="indicator_tick", volume=0.6, loop=True, play_on_enable=True)
    rev = c.add(Node("ReverseSound", active=False))
    rev.comps.append(ui.rect((1, 1), (-360, -170), (80, 40), (1, 0.6, 0.1), 0.0, icon="reverse", layer=3))
    rev.comp("AudioSource", clip="reverse_loop", volume=0.6, loop=True, play_on_enable=True)

    cover = c.add(ui.panel("BlackPanel", ui.COVER, color=(0, 0, 0), alpha=1.0, active=False))
    loading = c.add(ui.panel("Loading", ui.LOADING, color=(0.05, 0.05, 0.08), alpha=0.95, active=False))
    loading.add(ui.text("Text", "Loading…", font=40, layer=ui.LOADING))

    def result_panel(name, title, rows, color, account=None):
        p = c.add(ui.panel(name, ui.PANELS, color=(0, 0, 0), alpha=0.55, active=False))
        card = p.add(Node("Card"))
        card.comps.append(ui.rect((0.5, 0.5), (0, 0), (640, 420), color, 0.95, layer=ui.PANELS))
        p.add(ui.text("Title", title, anchor=(0.5, 0.5), offset=(0, -140), size=(600, 80), font=48,
                      layer=ui.PANELS))
        if account:
            # Filled by the controller: what the level took, or why it failed.
            p.add(ui.text(account, "", anchor=(0.5, 0.5), offset=(0, -45), size=(600, 70), font=26,
                          layer=ui.PANELS))
        for i, (nm, label, bd, icon) in enumerate(rows):
            x = (i - (len(rows) - 1) / 2) * 150
            p.add(ui.button(nm, label, bd, anchor=(0.5, 0.5), offset=(x, 100), size=(130, 100), icon=icon, font=22,
                            layer=ui.PANELS))
        p.comp("Rectangle_Banner")
        return p

    # Each report goes before the operation it reports: Next raises the level index, and the
    # report is about the level just played.
    complete = result_panel("CompletePanel", "Level complete", [
        ("Next", "Next", [bind(fb, "FirebaseCall", "LevelComplete"), G("next")], "next"),
        ("Restart", "Restart", [bind(fb, "FirebaseCall", "LevelRestart"), G("restart")], "restart"),
        ("Home", "Home", [bind(fb, "FirebaseCall", "LevelHome"), G("home")], "home"),
        ("Garage", "Garage", [bind(bus, "Player", "home")], "garage")], (0.1, 0.45, 0.2), account="Summary")
    fail = result_panel("FailPanel", "Level failed", [
        ("Restart", "Restart", [bind(fb, "FirebaseCall", "LevelFail"), G("restart")], "restart"),
        ("Home", "Home", [G("home")], "home")], (0.55, 0.12, 0.1), account="Reason")
    fail.comp("AudioSource", clip="fail", volume=0.8, play_on_enable=True)
    pause = result_panel("PausePanel", "Paused", [
        ("Resume", "Resume", [bind(fb, "FirebaseCall", "LevelResume"), G("resume")], "play"),
        ("Restart", "Restart", [G("restart")], "restart"),
        ("Home", "Home", [G("home")], "home")], (0.15, 0.2, 0.35))
    sound.click_every_button(day.scene, [complete, fail, pause])
    day.hud = dict(uiHide=hud, engineStart=c.child("engineStart"), busmirrors=mirrors, indicatorSound=ind,
                   reverseSound=rev, back_on_road=back, black_panel=cover, loading=loading, compenel=complete, pannels=[fail, pause])


def build_scenery(day):
    """Day and night, police lights, the environment copy and the shared stops."""
    s = day.scene
    dn = s.add(Node("DayNight"))
    day.night = dn.add(Node("NightLights", active=False))
    dn.comp("DayNight", day="sky_day", night="sky_night", lights=day.night)
    # The environment copy: its hills go in once the levels' routes are known (place_hills).
    day.env = day.scene.templates.add(Node("Env"))
    env = day.env
    s.add(Node("Environment").comp("Environment", environment=env))

    # The shared stops.
    for spec, k, name in ((shared.STOP7, 7, "SharedStop7"), (shared.STOP9, 9, "SharedStop9")):
        r, z0 = spec["region"], spec["z"]
        x0 = REGION_SPACING * r
        region = day.region(r)
        g = s.add(Node(name))
        region.add(kit.road(name + "Road", [(x0, z0 - 60), (x0, z0 + 60)]))
        pos = [x0 + 2, 0, z0]
        m = kit.marker(f"dummy_pos_{k:02d}", pos, 0)
        day.markers.add(m)
        day.arrays.dummy_pos[k] = m
        g.add(kit.shelter("Shelter", [x0 + 7.5, 0, z0 + 4], 0))
        if k == 9:
            wait = g.add(kit.crowd("WaitingRiders", [(x0 + 7 + 0.8 * (i % 2), 0, z0 + 1 + 1.1 * i, -90) for i in range(4)]))
            board = g.add(kit.walkers("BoardingRiders", kit.boarding_routes(pos, 0, 4), sits=True))
            board.add(kit.camera("Camera", [x0 + 10, 2.5, z0 + 14], look_at=[x0 + 3.5, 1.2, z0 + 4.4]))
            day.arrays.passenger[18] = wait
            day.arrays.passenger[19] = board


# Hills behind the blocks on both sides of every region's main road, within the driving camera's
# reach: (x, z) from the region's axis.
HILLS = ((-170, 60), (-170, 560), (-170, 860), (170, 150), (170, 800))


def place_hills(day, levels):
    """The environment copy's hills, each moved away from the region's axis, 10 m at a time,
    until it clears every route of its region."""
    routes = {}
    for lv in levels:
        routes.setdefault(lv.region, []).append(route_points(lv))
    for r in sorted(set(REGION)):
        x0 = REGION_SPACING * r
        for k, (x, z) in enumerate(HILLS):
            h = 35 + 10 * (k % 3)
            hill = day.env.add(Node(f"Hill{r}_{k}", pos=[x0 + x, 0, z],
                                    comps=[kit.shape("cone", [100 + 10 * k, h, 100 + 10 * k], "hill", [0, h / 2, 0])]))
            while any(clearance.on_route([hill], route) for route in routes.get(r, [])):
                hill.pos[0] += 10 if x > 0 else -10


def route_points(lv):
    return [(w.pos[0], w.pos[2]) for w in lv.route.children]


def load_levels(day):
    here = os.path.dirname(os.path.abspath(__file__))
    levels = []
    for i in range(LEVEL_COUNT):
        lv = Level(day, i, REGION[i])
        day.level_roots.append(lv.root)
        fname = os.path.join(here, "levels", f"level{i + 1:02d}.py")
        if os.path.exists(fname):
            mod = importlib.import_module(f"levels.level{i + 1:02d}")
            mod.build(lv)
        else:
            placeholder_level(lv)
            day.placeholders.append(f"level {i + 1}: whole level")
        levels.append(lv)
    for lv in levels:
        day.scene.add(lv.root)
    return levels


def placeholder_level(lv):
    """A level not built yet: a straight road from its start to a "Complete" bay."""
    side = {3: 300.0, 4: -300.0, 5: 300.0, 7: -300.0}.get(lv.index, 0.0)  # apart in shared regions
    lane = lv.road(f"PlaceholderRoad{lv.number}", [(side, -20), (side, 220)])
    p, yaw = lane.at(10)
    lv.start(p, yaw)
    lv.approach.add(kit.arrow_sign("Arrows", lane.at(40, right=7)[0], yaw))
    lv.waypoints(lane, 20, 180)
    goal, gy = lane.at(185)
    lv.root.add(kit.goal_zone("Goal", goal, gy))
    lv.particles(goal)


def fill_placeholders(day, levels):
    a = day.arrays
    gm = day.gm
    for array, entries in REQUIRED.items():
        table = getattr(a, array)
        for k, (li, kind, shown) in sorted(entries.items()):
            if k in table:
                continue
            lv = levels[li]
            key = (array, k)
            parent = lv.root
            if key in NESTED:
                pa, pk = NESTED[key]
                parent = getattr(a, pa)[pk]
            name = f"{array}_{k:02d}"
            start = a.strtpos[li]
            if kind == "marker":
                n = kit.marker(f"dummy_pos_{k:02d}", start.pos, start.rot[1])
                day.markers.add(n)
            elif kind == "riders":
                p = start.pos
                n = parent.add(kit.crowd(name, [(p[0] + 6, 0, p[2] + 3 * i, -90) for i in range(2)], active=shown))
            elif kind == "skip":
                ops = SKIP_OPS["obj17" if key == ("obj", 17) else k]
                n = parent.add(ui.skip_button(name, gm, ops, shown))
            else:
                n = parent.add(Node(name, active=shown))
                if key == ("obj", 4):
                    n.add(Node("OpeningStopHighlight"))
            if key in NESTED and parent.children[0] is not n:
                raise ValueError(f"{array}[{k}] must be the first child of {parent.path()}")
            table[k] = n
            day.placeholders.append(f"level {li + 1}: {array}[{k}]")
    for i, lv in enumerate(levels):
        n = lv.number
        if n >= 2 and f"checkpoints_{n}" not in a.player:
            a.player[f"checkpoints_{n}"] = lv.root.add(Node(f"checkpoints_{n}", active=False))
            day.placeholders.append(f"level {n}: checkpoints_{n}")
        field = f"Bus_go{n}_1"
        if n >= 2 and field not in a.player:
            start = a.strtpos[i]
            p = start.pos
            v, hold, pth, _ = kit.held_vehicle(field, [p[0] - 30, 0, p[2] + 60], 90, [[p[0] - 20, 0, p[2] + 60]],
                                               [p[0] - 22, 0, p[2] + 60])
            lv.root.add([v, hold, pth])
            a.player[field] = v
            day.placeholders.append(f"level {n}: {field}")
        if i not in a.partiocles:
            lv.particles(a.strtpos[i].pos)
    if "traffic" not in a.player:
        a.player["traffic"] = levels[1].root.add(Node("Traffic", active=False))
        day.placeholders.append("level 2: traffic")
    if "studends" not in a.player:
        st = levels[1].root.add(kit.walkers("Students", [[[0, 0, 0], [0, 0, 1]]], enabled=False, animate=True))
        a.player["studends"] = [c for c in st.children if c.name.startswith("R")]
        day.placeholders.append("level 2: studends")


def array(table, length):
    return [table.get(i) for i in range(length)]


def finish(day, levels):
    a = day.arrays
    parts = day.bus_parts
    hud = day.hud
    busgo2 = day.scene.add(Node("busGo_2", active=False))
    player = dict(manager=day.gm, doorCetscene=parts["pick"], doorDrop=parts["drop"], door_pick2nd=parts["pick2"],
                  R_door=parts["door"], busGo_2=busgo2, **parts["timelines"])
    for n in range(1, 11):
        if f"checkpoints_{n}" in a.player:
            player[f"checkpoints_{n}"] = a.player[f"checkpoints_{n}"]
        if n >= 2:
            player[f"Bus_go{n}_1"] = a.player[f"Bus_go{n}_1"]
    player["traffic"] = a.player["traffic"]
    player["studends"] = a.player["studends"]
    day.bus.comp("Player", **player)
    # Each held vehicle's StopAI lists only its own tyres; level 2's go in bus_go2_1_tyre.
    v2 = a.player["Bus_go2_1"]
    for c in v2.comps:
        if c["type"] == "StopAI" and "bus_go3_1_tyre" in c:
            c["bus_go2_1_tyre"] = c.pop("bus_go3_1_tyre")

    gm = dict(a.manager)
    gm.update(
        Highdevice=a.highdevice, isTesting=False, levelNumber=0,
        strtpos=[a.strtpos[i] for i in range(LEVEL_COUNT)], Levels=day.level_roots,
        Partiocles=[a.partiocles[i] for i in range(LEVEL_COUNT)], Pannels=hud["pannels"],
        obj=array(a.obj, ARRAY_LENGTH["obj"]), cameraa=array(a.cameraa, ARRAY_LENGTH["cameraa"]),
        passenger=array(a.passenger, ARRAY_LENGTH["passenger"]),
        dummy_pos=array(a.dummy_pos, ARRAY_LENGTH["dummy_pos"]), skip=array(a.skip, ARRAY_LENGTH["skip"]),
        reverseSound=hud["reverseSound"], indicatorSound=hud["indicatorSound"], hedlightsObjects=parts["lamps"],
        Player=day.bus, uiHide=hud["uiHide"], rcc_cam=day.rig.child("rcc_cam"), rccCamera=day.rig,
        engineStart=hud["engineStart"], black_panel=hud["black_panel"], loading=hud["loading"],
        compenel=hud["compenel"], pausepanel=hud["pannels"][1], Music=day.music, loading_p=hud["loading"],
        comp_loading=hud["loading"], trafficSpawner=day.traffic, trafficManager=day.traffic, sit_Bus=parts["sit"],
        sitdouble_Bus=parts["dbl"], drop_passenge=parts["leaving"], drop_passengeL10=parts["leaving10"],
        busmirrors=hud["busmirrors"], _bus_door=parts["door"], levelCash=LEVEL_CASH,
        completeSummary=Comp(hud["compenel"].child("Summary"), "Text"),
        failReason=Comp(hud["pannels"][0].child("Reason"), "Text"))
    for k in ("passengStand_1", "pessng_1", "comingBus", "doorR_1"):
        if k not in gm:
            raise ValueError(f"level 1 must set manager[{k!r}]")
    day.gm.comp("GameManager", **gm)


def lint(day, levels):
    """The level rules the loader cannot see; a broken one stops the build with the level named."""
    problems = []
    emergency = 0
    for lv in levels:
        n = lv.number
        where = f"level {n}"
        if lv.root.children[0].name != "Approach":
            problems.append(f"{where}: child 0 of the level root must be the Approach group")
        tags = {}
        for o in lv.root.walk():
            if o.tag:
                tags.setdefault(o.tag, []).append(o)
            for c in o.comps:
                if c["type"] == "Checkpoint" and isinstance(c.get("str"), Node):
                    t = c["str"]
                    p = t
                    while p is not None:
                        if p is o:
                            problems.append(f"{where}: {o.path()} reveals {t.path()}, its own descendant")
                            break
                        p = p.parent
        for tag in ("Pick", "Pick_second", "Drop"):
            if len(tags.get(tag, [])) > 1:
                problems.append(f"{where}: more than one \"{tag}\" zone (each door scene plays once a level)")
        if n == 1 and "Pick" in tags:
            problems.append(f"{where}: a \"Pick\" zone would hide the controls for good")
        if n in (1, 2, 7) and "Pick_second" in tags:
            problems.append(f"{where}: a \"Pick_second\" zone would hold the bus for good")
        if n in (1, 2, 4, 7) and "stopvoice" in tags:
            problems.append(f"{where}: \"stopvoice\" says nothing in this level")
        emergency += len(tags.get("EmergStop", []))
        pts = [w.pos for w in lv.route.children]
        start = day.arrays.strtpos.get(lv.index)
        if not pts:
            problems.append(f"{where}: the Route has no waypoints")
        elif start is not None and math.hypot(pts[0][0] - start.pos[0], pts[0][2] - start.pos[2]) < 6:
            problems.append(f"{where}: the Route's first waypoint is within 6 m of the start")
        for a, b, w in zip(pts, pts[1:], lv.route.children[1:]):
            if math.hypot(a[0] - b[0], a[2] - b[2]) < 6:
                problems.append(f"{where}: waypoint {w.name} is within 6 m of the one before")
    # Scenery on a route is a wall in the driving camera (and the autopilot drives into it).
    scenery = [n for n in day.scene.templates.walk() if n.comps] + [w for e in day.edges for w in e.children]
    for lv in levels:
        for node, depth in clearance.on_route(scenery, route_points(lv)):
            problems.append(f"level {lv.number}: scenery {node.path()} stands on the Route "
                            f"({depth:.1f} m into the road's clearance of {clearance.ROAD_CLEARANCE:g} m)")
    level_tags = {"Pick", "Pick_second", "Drop", "Complete", "StartAI", "EmergStop", "stopvoice", "barier"}
    roots = {id(lv.root) for lv in levels}
    for top in day.scene.root.children:
        if id(top) in roots:
            continue
        for o in top.walk():
            if o.tag in level_tags:
                problems.append(f"{o.path()}: a \"{o.tag}\" zone outside the level roots acts in every level")
    if emergency > 1:
        problems.append("more than one \"EmergStop\" zone: the game has a single crossing (traffic, studends)")
    if problems:
        raise ValueError("scene_day:\n  " + "\n  ".join(problems))


def build():
    day = Day()
    build_scenery(day)
    levels = load_levels(day)
    place_hills(day, levels)
    fill_placeholders(day, levels)
    lint(day, levels)
    finish(day, levels)
    by_level = {}
    for p in day.placeholders:
        level, what = p.split(": ", 1)
        by_level.setdefault(level, []).append(what)
    for level in sorted(by_level, key=lambda s: int(s.split()[1])):
        print(f"scene_day: {level}: placeholders for {', '.join(by_level[level])}", file=sys.stderr)
    return day.scene
