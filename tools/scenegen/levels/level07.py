"""Level 7 (index 6), "Flagged down": at stop 1 someone at the roadside waves the bus down
(obj[11]), then a staged pick-up plays with its own camera (obj[12], Pick_L7); a van pulls out of
a side road; the riders leave at the drop-off bay (Drop_L7, no marker). No second stop, no voice
line."""
from sg import kit, street, ui
from sg.core import Node
from sg.extra_a import clear_around
from sg.kit import cue

TITLE = "Flagged down"

# North along the main road, a sweep right, then east along the avenue to a dead end.
ROAD = [(0, -60), (0, 420), (14, 455), (45, 480), (90, 492), (520, 492)]
SIDE = [(-150, 330), (-4, 330)]  # side road on the left, where the van waits
START = 60.0     # metres along the main road
STOP1 = 230.0    # where the figure waves the bus down (no marker)
START_AI = 300.0
DROP = 950.0     # the drop-off bay on the avenue (no marker)
HALT = 7.2       # the bus halts with its origin this far short of a zone's centre (front just inside)


def build(lv):
    gm = lv.gm
    lane = lv.road("MainRoad", ROAD)
    side = lv.road("SideRoad", SIDE)
    roads = [lane.points, side.points]
    dressing = street.dress(lv, "Street", lane, 0, lane.length - 10, roads, keep_clear=(STOP1, 390, 470, DROP),
                            seed=7)
    # No tree where riders walk to or from the bus door (about 3 m short of each zone's centre).
    clear_around(dressing, [lane.at(STOP1 - 3, right=5)[0], lane.at(DROP - 3, right=5)[0]], radius=10)

    start, yaw = lane.at(START)
    lv.start(start, yaw)

    # Approach: arrows leading to the stretch where the figure waits.
    for d in (START + 30, STOP1 - 70):
        lv.approach.add(kit.arrow_sign(f"Arrows{int(d)}", lane.at(d, right=6.5)[0], lane.at(d)[1]))

    # Stop 1: a request stop (a sign, no shelter). The "Pick" zone halts the bus; its reveal
    # shows the stop carrier, whose cue starts Pick_L7 and which holds stage 2.
    stop1, y1 = lane.at(STOP1)
    lv.world.add(kit.box("RequestStopPole", lane.at(STOP1 + 4, right=6.6)[0], [0.1, 2.6, 0.1], "pole"))
    lv.world.add(Node("RequestStopSign", pos=lane.at(STOP1 + 4, right=6.6, y=2.6)[0], rot=[90, y1, 0],
                      comps=[kit.shape("cylinder", [0.6, 0.05, 0.6], "sign_blue")]))
    z1 = lv.root.add(kit.stop_zone("Stop1", stop1, y1, "Pick"))
    # The shared door scene has shut the door by 7.7 s: the carrier opens it again while the
    # staged pick-up's riders get in, and shuts it behind them.
    bus = lv.bus
    cues = lv.root.add(kit.carrier("L7_Stop1Cues", [cue(1.5, gm, "GameManager", "Pick_L7", sequence=True),
                                                    cue(10.0, bus, "Player", "OpenDoor"),
                                                    cue(18.5, bus, "Player", "ShutDoor")], duration=22))
    lv.root.add(kit.reveal("Stop1Reveal", z1, cues))

    # Where the bus stands while Pick_L7 plays.
    bus_at = lane.at(STOP1 - HALT)[0]

    # obj[11]: the figure on the kerb just ahead of the bus, arm up, seen through the driving camera.
    wave_at = lane.at(STOP1 + 6, right=6.0)[0]
    waving = lv.root.add(Node("RoadsideFigure", active=False))
    fig = waving.add(kit.person("Waver", wave_at, y1 - 90, "shirt_orange", height=1.72))
    fig.add(Node("ArmUp", pos=[0.28, 1.45, 0], rot=[0, 0, -20],
                 comps=[kit.shape("capsule", [0.12, 0.7, 0.12], "shirt_orange", [0, 0.35, 0])]))
    fig.add(Node("Hand", pos=[0.4, 2.12, 0], comps=[kit.shape("sphere", [0.12, 0.12, 0.12], "skin")]))
    lv.obj[11] = waving

    # obj[12]: the staged pick-up (15 s, own camera): the figure and a friend who runs up walk to
    # the door and get in, seen from the pavement ahead of the bus.
    staged = lv.root.add(Node("StagedPickup", active=False))
    inside = list(kit.offset(bus_at, y1, ahead=kit.BUS_DOOR[2] - 0.5, right=0.3, up=0.4))
    gone = inside[:1] + [-3.0] + inside[2:]  # into the bus, out of sight under its floor
    door = kit.door_point(bus_at, y1)
    routes = [[wave_at, kit.door_point(bus_at, y1, out=1.2, along=1.0), door, inside, gone],
              [lane.at(STOP1 + 10, right=7.4)[0], lane.at(STOP1 + 4, right=6.4)[0],
               kit.door_point(bus_at, y1, out=1.4, along=0.5), door, inside, gone]]
    riders = staged.add(kit.walkers("Riders", routes, speed=1.4, active=True, seed=4))  # hurrying
    riders.child("R0").comps[0]["paint"] = "shirt_orange"
    cam_at = lane.at(STOP1 + 8, right=9.5, y=2.2)[0]
    staged.add(kit.camera("Camera", cam_at, look_at=kit.door_point(bus_at, y1, out=0.8, y=1.2), fov=50))
    staged.add(ui.letterbox(block=False))
    staged.add(ui.text("Caption", "Flagged down: there is room for two more.", anchor=(0.5, 1), offset=(0, -35),
                       size=(900, 50), font=26, layer=ui.LETTERBOX))
    lv.obj[12] = staged

    # Arrows on the outside of the bend onto the avenue (after stop 1, so not in the Approach).
    bend, by = lane.at(465, right=-7.0)
    lv.root.add(kit.arrow_sign("ArrowsBend", bend, by))

    # Stage 2 (children of the stop carrier): the van's release and the drop-off.
    cues.add(kit.start_ai_zone(*lane.at(START_AI)))
    drop, yd = lane.at(DROP)
    zd = cues.add(kit.stop_zone("DropOff", drop, yd, "Drop"))
    cues.add(kit.reveal("DropReveal", zd, lv.root.add(
        kit.carrier("L7_DropCues", [cue(0.3, gm, "GameManager", "Drop_L7", sequence=True)]))))
    # The bay the bus halts on (no marker): shelter beside where its door stands.
    lv.world.add(kit.shelter("DropShelter", lane.at(DROP - HALT + 4, right=7.5)[0], yd))

    # The van: waits at the mouth of the side road, pulls out into the far lane, drives off south.
    sz = SIDE[0][1]
    hold = lv.at(-6, sz - 2)
    route = [hold, lv.at(-3, sz - 6), lv.at(-2, sz - 16), lv.at(-2, 100), lv.at(-2, -50)]
    van, hold_zone, van_path, _ = kit.held_vehicle("Bus_go7_1", lv.at(-60, sz - 2), 90, route, hold,
                                                   body="van_white", speed=8)
    lv.root.add([van, hold_zone, van_path])
    lv.player["Bus_go7_1"] = van

    # Parked cars on the verge ("Fail"), off the lane and away from the stops and the bend.
    for i, d in enumerate((130, 290, 360, 700, 820)):
        p, y = lane.at(d, right=5.2)
        lv.parked(kit.car(f"Parked{i}", p, y, body=["car_red", "car_blue", "car_green"][i % 3]))
    lv.world.add(kit.bollards("DeadEnd", lane.at(lane.length - 3, right=0)[0], lane.at(lane.length - 3)[1],
                              count=5, gap=1.8))

    lv.checkpoints(lane, 320, DROP - 60, 75)
    lv.particles(drop)

    # The autopilot's route.
    lv.waypoints(lane, START + 8, STOP1 - 14)
    lv.waypoints(lane, STOP1 + 8, DROP - 14)
    lv.waypoint(lane.at(DROP + 8)[0])
