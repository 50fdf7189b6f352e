"""Level 2 (index 1), "Students crossing": riders board at stop 1 through the shared boarding
scene; a van pulls out of a side road; students cross at the school's zebra (emergency stop); the
riders leave at the drop-off bay (Drop_L2)."""
from sg import kit, street
from sg.core import Node
from sg.kit import cue

TITLE = "Students crossing"

ROAD = [(0, -60), (0, 960)]
SIDE = [(-140, 420), (-4, 420)]  # the side road on the left, where the van waits
STOP1 = 210.0     # metres along the main road
START_AI = 330.0  # releases the van while the bus is still well short of its junction
CROSSING = 700.0  # the school's zebra
DROP = 900.0


def build(lv):
    gm = lv.gm
    lane = lv.road("MainRoad", ROAD)
    side = lv.road("SideRoad", SIDE)
    street.dress(lv, "Street", lane, 0, 940, [lane.points, side.points], keep_clear=(STOP1, 480, CROSSING, DROP),
                 seed=2)

    p, yaw = lane.at(60)
    lv.start(p, yaw)

    # Approach: arrows and the riders waiting at stop 1: the shared boarding scene's three riders
    # take their places and walk in.
    for d in (90, STOP1 - 60):
        lv.approach.add(kit.arrow_sign(f"Arrows{int(d)}", lane.at(d, right=6.5)[0], yaw))

    # Stop 1: no script of its own. Its carrier gives the controls back (engine) once the door
    # has shut, and holds stage 2 as its children.
    s1 = lv.stop("Stop1", lane, STOP1, "Pick", cues=[cue(8.0, gm, "GameManager", "engine")], carrier="L2_Stop1Cues",
                 waiting=3, waiting_parent=lv.approach, seed=1)
    stage2 = s1.carrier

    # Stage 2: the van's release, the school crossing, the drop-off (Drop_L2 on dummy_pos[1]).
    stage2.add(kit.start_ai_zone(lane.at(START_AI)[0], yaw))
    stage2.add(kit.zone("EmergStop", lane.at(CROSSING - 25)[0], yaw, tag="EmergStop", size=(4.5, 3, 4)))
    drop = lv.stop("DropOff", lane, DROP, "Drop", parent=stage2, marker=1, carrier="L2_DropCues",
                   cues=[cue(0.2, gm, "GameManager", "Drop_L2", sequence=True)])
    leaving = lv.root.add(kit.walkers("LeavingRiders", kit.leaving_routes(drop.pos, yaw, 4), seed=3))
    leaving.add(kit.camera("Camera", lane.at(DROP + 16, right=8, y=2.4)[0],
                           look_at=kit.door_point(drop.pos, yaw, out=1, y=1.2)))
    lv.passenger[2] = leaving

    # The van: waits at the mouth of the side road, pulls out into the far lane and drives off
    # past the bus.
    hold = [lv.x0 - 6, 0, 418]
    route = [hold, [lv.x0 - 3, 0, 414], [lv.x0 - 2, 0, 404], [lv.x0 - 2, 0, 200], [lv.x0 - 2, 0, -50]]
    van, hold_zone, van_path, _ = kit.held_vehicle("Bus_go2_1", [lv.x0 - 40, 0, 418], 90, route, hold,
                                                   body="van_white", speed=8)
    lv.root.add([van, hold_zone, van_path])
    lv.player["Bus_go2_1"] = van

    # The school crossing: the zebra, the students (followers and animators off until the
    # emergency stop), the cars that stop on the far lane.
    lv.world.add(kit.zebra("Zebra", lane.at(CROSSING, right=0)[0], yaw))
    lv.world.add(kit.building("School", lane.at(CROSSING, right=22)[0], yaw, (14, 9, 30), "school_wall"))
    routes = []
    for i in range(5):
        a = lane.at(CROSSING - 1.2 + 0.6 * i, right=7.0 + 0.5 * (i % 2))[0]
        b = lane.at(CROSSING - 1.2 + 0.6 * i, right=-7.0)[0]
        c = lane.at(CROSSING - 20 - 3 * i, right=-7.5)[0]
        routes.append([a, b, c])
    students = lv.root.add(kit.walkers("Students", routes, speed=1.3, active=True, kids=True, enabled=False,
                                       animate=True))
    lv.player["studends"] = [c for c in students.children if c.name.startswith("R")]
    traffic = lv.root.add(Node("CrossingTraffic", active=False))
    for i in range(3):
        traffic.add(kit.car(f"Car{i}", lane.at(CROSSING + 12 + 7 * i, right=-2)[0], yaw + 180,
                            body=["car_red", "car_black", "car_blue"][i]))
    lv.player["traffic"] = traffic
    lv.parked(kit.police_car("Police", lane.at(CROSSING + 30, right=-6)[0], yaw))

    # Parked cars on the verge ("Fail"), off the lane, and the dead end.
    for i, d in enumerate((150, 270, 560, 820)):
        lv.parked(kit.car(f"Parked{i}", lane.at(d, right=5.2)[0], yaw, body=["car_green", "car_white"][i % 2]))
    lv.world.add(kit.bollards("DeadEnd", lane.at(lane.length - 3, right=0)[0], yaw, count=5, gap=1.8))

    lv.checkpoints(lane, 380, 860, 80)
    lv.particles(drop.pos)

    # The autopilot's route: a point short of each stop zone, one past it, the last in the drop-off.
    lv.waypoints(lane, 70, STOP1 - 12)
    lv.waypoints(lane, STOP1 + 8, DROP - 12)
    lv.waypoint(lane.at(DROP + 6)[0])
