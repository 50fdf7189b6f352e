"""Level 5 (index 4), "The child and the other driver": riders board at stop 1 through the shared
boarding scene, then a short scene with a child plays (Child_L5, skippable with skip[2]); a "stop
to listen" prompt comes before stop 2 at the shared stop 7, where another driver speaks while
riders board (Pick_L5_2nd); the riders leave at the drop-off, where the bus is held hard (no
drop-off script)."""
from sg import kit, ui
from sg.core import Node
from sg.kit import cue

from levels import region3
from levels.region3 import L5_DROP, L5_STOP1, STOP7, main_z

TITLE = "The child and the other driver"

START = -280.0    # z on the main road
START_AI = -30.0  # releases the van, which waits on the side road at z 40
STOP_VOICE = STOP7 - 50


def build(lv):
    gm = lv.gm
    r3 = region3.build(lv)
    lane = r3["main"]

    def at(z, right=None, y=0.0):
        return lane.at(main_z(z), right=right, y=y)

    start, yaw = at(START)
    lv.start(start, yaw)

    # Approach: arrows and the riders waiting at stop 1: the shared boarding scene's three riders
    # take their places and walk in.
    for z in (START + 35, L5_STOP1 - 70):
        lv.approach.add(kit.arrow_sign(f"Arrows{int(z - START)}", at(z, right=6.5)[0], yaw))
    lv.approach.add(kit.crowd("Stop1Waiting", [at(L5_STOP1 + 2 + 1.2 * i, right=6.8 + 0.6 * (i % 2))[0] + [-90]
                                               for i in range(3)], seed=8))

    # Stop 1 (no marker: the bus stays where the zone halts it, its front just inside the zone).
    # The reveal shows the child scene: a staged carrier with the child, her mother and their
    # camera, whose cue at 6.0 s starts Child_L5 (it gives the controls back at 16 s).
    stop1, y1 = at(L5_STOP1)
    z1 = lv.root.add(kit.stop_zone("Stop1", stop1, y1, "Pick"))
    # The shared door scene has shut the door by 7.7 s: the carrier opens it again for the two
    # late riders and shuts it behind them.
    bus = lv.bus
    child_scene = lv.root.add(kit.carrier("L5_ChildScene", [cue(6.0, gm, "GameManager", "Child_L5", sequence=True),
                                                            cue(8.8, bus, "Player", "OpenDoor"),
                                                            cue(14.0, bus, "Player", "ShutDoor")], duration=17))
    lv.root.add(kit.reveal("Stop1Reveal", z1, child_scene))
    # Where the bus stands: its front a metre or so into the zone.
    # The child and her mother hurry up the pavement to the door and get in.
    bus_at = at(L5_STOP1 - 7.5)[0]
    inside = list(kit.offset(bus_at, y1, ahead=kit.BUS_DOOR[2] - 0.5, right=0.3, up=0.4))
    gone = inside[:1] + [-3.0] + inside[2:]  # into the bus, out of sight under its floor

    def hurry(z, right, out, kids):
        route = [at(z, right=right)[0], at(L5_STOP1 - 2, right=6.0)[0], kit.door_point(bus_at, y1, out=out),
                 kit.door_point(bus_at, y1), inside, gone]
        return kit.walkers("Child" if kids else "Mother", [route], speed=1.0, active=True, seed=9 if kids else 3,
                           kids=kids)

    child_scene.add(hurry(L5_STOP1 + 4, 6.8, 1.0, True))
    child_scene.add(hurry(L5_STOP1 + 6, 7.4, 1.6, False))
    # Seen only while Child_L5 has the driving camera off (a staged camera's priority).
    child_scene.add(kit.camera("Camera", at(L5_STOP1 + 6, right=10, y=2.0)[0],
                               look_at=kit.door_point(bus_at, y1, out=1.2, y=1.0), fov=45))
    # The child calls out as the bus pulls in.
    child_scene.add(Node("Voice").comp("AudioSource", clip="child_level5", play_on_enable=True))
    lv.skip[2] = lv.root.add(ui.skip_button("SkipChild", gm, ["Skip_Cutscene_L5", "engine"], active=False))

    # Stage 2 (children of the child scene): the van's release, the voice prompt, stop 2.
    stage2 = child_scene.add(Node("Stage2"))
    # Skip_Cutscene_L5 leaves its button on screen, where a later press would give the controls
    # back in the middle of stop 2: a zone the bus passes as it drives on hides it (Checkpoint
    # hides its marker, here the button) and shows the next arrows.
    onward = stage2.add(kit.arrow_sign("ArrowsOnward", at(L5_STOP1 + 45, right=6.5)[0], yaw))
    onward.active = False
    tidy = stage2.add(kit.zone("TidySkip", at(L5_STOP1 + 20)[0], yaw, size=(8, 3, 3)))
    tidy.comp("Checkpoint", checkpoint=lv.skip[2], str=onward)
    stage2.add(kit.start_ai_zone(at(START_AI)[0], yaw))
    stage2.add(kit.stop_voice_zone(at(STOP_VOICE)[0], yaw, name="StopToListen"))
    stop2, y2 = at(STOP7)
    z2 = stage2.add(kit.stop_zone("Stop2", stop2, y2, "Pick_second"))
    stage3 = lv.root.add(Node("L5_Stage3", active=False))
    stage2.add(kit.reveal("Stop2Reveal", z2, stage3))

    # Stop 2, at the shared stop 7 (dummy_pos[7], built by scene_day): passenger[7] waits,
    # passenger[8] boards while the other driver, from his coach across the road, speaks.
    marker = lv.day.arrays.dummy_pos[7]
    m = marker.pos
    lv.passenger[7] = lv.root.add(kit.crowd("Stop2Waiting", [
        [m[0] + 5.2 + 0.6 * (i % 2), 0, m[2] + 2 + 1.2 * i, -90] for i in range(4)], seed=10))
    board2 = lv.root.add(kit.walkers("Stop2Boarding", kit.boarding_routes(m, 0, 4), seed=10, sits=True))
    board2.add(kit.camera("Camera", [m[0] + 8, 2.6, m[2] + 15], look_at=kit.door_point(m, 0, out=1)))
    other = board2.add(kit.coach("OtherCoach", [m[0] - 4, 0, m[2] + 22], 180, body="coach_body"))
    other.add(kit.person("OtherDriver", [0, 0.9, 4.2], 180, "shirt_grey", height=1.7))
    lv.passenger[8] = board2

    # Stage 3: the drop-off (no script: the door scene's Drop ends the level).
    drop, yd = at(L5_DROP)
    stage3.add(kit.stop_zone("DropOff", drop, yd, "Drop"))

    # The van: waits at the mouth of the side road on the left, pulls out into the far lane and
    # drives south past the bus.
    side_z = region3.SIDE_L5[0][1]
    hold = lv.at(-6, side_z - 2)
    route = [hold, lv.at(-3, side_z - 6), lv.at(-2, side_z - 16), lv.at(-2, region3.MAIN_SOUTH + 20)]
    van, hold_zone, van_path, _ = kit.held_vehicle("Bus_go5_1", lv.at(-60, side_z - 2), 90, route, hold,
                                                   body="van_white", speed=8)
    lv.root.add([van, hold_zone, van_path])
    lv.player["Bus_go5_1"] = van

    lv.checkpoints(lane, main_z(L5_STOP1 + 90), main_z(STOP7 - 70), 80)
    lv.particles(drop)

    # The autopilot's route.
    lv.waypoints(lane, main_z(START + 8), main_z(L5_STOP1 - 14))
    lv.waypoints(lane, main_z(L5_STOP1 + 8), main_z(STOP7 - 14))
    lv.waypoints(lane, main_z(STOP7 + 8), main_z(L5_DROP - 14))
    lv.waypoint(at(L5_DROP + 8)[0])
