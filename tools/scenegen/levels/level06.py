"""Level 6 (index 5), "Harbour road": riders board at stop 1 (Pick_L6); a lorry pulls out of the
container yard; the road runs along the quay, water on the right; more riders board at the
shared stop 9 (Pick_L6_2nd) and everyone leaves at the drop-off at the end of the north road.

Region 5 is shared with level 8: this file builds the region's harbour road, north road and yard
road and dresses them; level 8 adds its loop (see sg/extra_b.py, REGION5)."""
from sg import extra_b, kit, shared, street
from sg.core import Node
from sg.extra_b import REGION5, distance_to
from sg.kit import cue

TITLE = "Harbour road"

DRIVE = REGION5["harbour_drive"]
START = 20.0
STOP1 = 150.0                          # on the container-yard leg
START_AI = 215.0                       # releases the lorry while the bus is far from the yard
QUAY = (distance_to(DRIVE, -290, 0), distance_to(DRIVE, -30, 0))   # the quay leg, water on the right
STOP2 = distance_to(DRIVE, 0, shared.STOP9["z"])                   # the shared stop 9
DROP = distance_to(DRIVE, 0, 730)
YARD_X = -150.0                        # the yard road meets the quay here (on the left)


def build(lv):
    gm, bus = lv.gm, lv.bus
    extra_b.use_materials(lv)
    lane = lv.lane(DRIVE)
    lv.road("HarbourRoad", REGION5["harbour"])
    lv.road("NorthRoad", REGION5["north"])
    lv.road("YardRoad", REGION5["yard"])
    roads = extra_b.region5_roads(lv)
    z_at = lambda z: distance_to(DRIVE, 0, z)  # noqa: E731 (distance of a point of the x = 0 leg)
    # The container-yard leg and the north road are streets; the quay is dressed below.
    street.dress(lv, "YardStreet", lane, 10, QUAY[0] - 60, roads, keep_clear=(STOP1,), step=65, seed=5)
    # Kept clear: the junctions (wide, for level 8's turns), the shared stop, the drop-offs.
    clear = [z_at(z) for z in (160, 180, 400, 420, 440, 580)] + [STOP2, DROP]
    street.dress(lv, "NorthStreet", lane, z_at(45), z_at(780), roads, keep_clear=clear, step=65, seed=6)
    quay(lv, lane)

    p, yaw = lane.at(START)
    lv.start(p, yaw)

    # Approach: arrows and the stop voice before stop 1.
    lv.approach.add(kit.arrow_sign("Arrows", lane.at(STOP1 - 70, right=6.5)[0], lane.at(STOP1 - 70)[1]))
    lv.approach.add(kit.stop_voice_zone(lane.at(STOP1 - 50)[0], yaw))

    # Stop 1: Pick_L6 puts the bus on dummy_pos[8]; passenger[16] waits, passenger[17] boards,
    # then obj[9] (stage 2) is shown. The shared door scene opens and shuts the door.
    s1 = lv.stop("Stop1", lane, STOP1, "Pick", cues=[cue(1.5, gm, "GameManager", "Pick_L6", sequence=True)],
                 carrier="L6_Stop1Cues", marker=8, waiting=3, boarding=3, seed=5)
    lv.passenger[16] = s1.waiting
    lv.passenger[17] = s1.boarding

    # Stage 2: the lorry's release, the stop voice, stop 2 at the shared stop 9, whose reveal
    # zone shows stage 3.
    stage2 = lv.root.add(Node("Stage2", active=False))
    lv.obj[9] = stage2
    stage2.add(kit.start_ai_zone(*lane.at(START_AI)))
    stage2.add(kit.stop_voice_zone(*lane.at(STOP2 - 50)))
    # Stage 3 is also the stop-2 cue carrier: Pick_L6_2nd sets the door as a flag, which the
    # door's int-kind animator ignores, so it opens and shuts the door itself while the riders
    # at stop 9 board (2.3 s to 7.3 s after the bus meets the stop).
    stage3 = lv.root.add(kit.carrier("L6_Stage3", [cue(2.4, bus, "Player", "OpenDoor"), cue(7.3, bus, "Player", "ShutDoor")]))
    stop9, d9 = lv.shared_stop(shared.STOP9)
    lv.stop("Stop2", stop9, d9, "Pick_second", parent=stage2, reveals=stage3, shelter=False)

    # Stage 3: the drop-off (no script of its own: the shared drop-off scene ends the level).
    drop = lv.stop("DropOff", lane, DROP, "Drop", parent=stage3, shelter=False)
    stage3.add(Node("DropMark", pos=drop.pos, rot=[0, drop.yaw, 0],
                    comps=[kit.shape("box", [4, 0.03, 10], "goal", [0, 0.05, 0])]))
    lv.particles(drop.pos)

    # The lorry: waits at the mouth of the yard road, pulls out into the far lane and drives off
    # west along the quay and down the yard leg, past the bus.
    back = kit.Lane(list(reversed(lane.points)), 2.0)   # the far lane, driven the other way
    back_d = lambda d: back.length - d  # noqa: E731
    hold = [lv.x0 + YARD_X - 2, 0, 10]
    route = [hold, [lv.x0 + YARD_X - 3, 0, 5]]
    d = back_d(distance_to(DRIVE, YARD_X - 8, 0))
    while d < back_d(STOP1 - 60):
        route.append(back.at(d)[0])
        d += 25 if abs(d - back_d(QUAY[0])) < 45 else 90
    lorry, hold_zone, lorry_path, _ = kit.held_vehicle("Bus_go6_1", [lv.x0 + YARD_X - 2, 0, 60], 180, route, hold,
                                                       body="container_blue", speed=8)
    lv.root.add([lorry, hold_zone, lorry_path])
    lv.player["Bus_go6_1"] = lorry

    # Parked cars on the kerb ("Fail") and the dead end of the north road.
    for i, d in enumerate((90, 235, z_at(120), z_at(520), z_at(650))):
        q, y = lane.at(d, right=5.2)
        lv.parked(kit.car(f"Parked{i}", q, y, body=["car_white", "car_red", "car_green"][i % 3]))
    end, ey = lane.at(lane.length - 4)
    lv.world.add(kit.bollards("DeadEnd", end, ey, count=5, gap=1.8))

    lv.checkpoints(lane, STOP1 + 130, DROP - 40, 150)

    lv.waypoints(lane, START + 12, STOP1 - 12, step=60)
    lv.waypoints(lane, STOP1 + 10, STOP2 - 12, step=60)
    lv.waypoints(lane, STOP2 + 10, DROP - 12, step=60)
    lv.waypoint(lane.at(DROP + 6)[0])


def quay(lv, lane):
    """The quay leg: container stacks on the left, cranes on the quay edge, the basin on the right
    with a moored ship; the basin is one wide "Water" volume, kept 6 m off the lane."""
    g = lv.world.add(Node("Quay"))
    x0 = lv.x0
    g.add(extra_b.water("Harbour", [x0 - 165, 0, -62], 0, (250, 104)))
    g.add(extra_b.boat("Ship", [x0 - 200, 0, -48], 90, length=46))
    g.add(kit.box("QuayEdge", [x0 - 165, 0, -8.6], [250, 0.3, 1.2], "quay"))
    for i, x in enumerate((-270, -232, -194, -106, -68)):
        g.add(extra_b.containers(f"Stack{i}", [x0 + x, 0, 20], 90, rows=2, tiers=1 + (i % 2)))
    for i, x in enumerate((-250, -120)):
        g.add(extra_b.crane(f"Crane{i}", [x0 + x, 0, -10], 90))
    g.add(kit.building("HarbourOffice", [x0 - 40, 0, 30], 0, (14, 9, 18), "office_grey"))
