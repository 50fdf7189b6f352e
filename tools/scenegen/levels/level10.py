"""Level 10 (index 9), "Last round": riders step off at the depot before the bus sets off
(start_L10); at stop 1 one group leaves (Drop_L10) and another boards (Pick_L10) while road works
close the road beyond; a van pulls out of a side road; more riders board at stop 2 (Pick_L10_2nd)
and the round ends in the goal bay."""
from sg import extra_b, kit, street, ui
from sg.core import Node
from sg.extra_b import distance_to
from sg.kit import cue

TITLE = "Last round"

# North along the avenue, a sweep right, then east to the goal bay at the dead end.
ROAD = extra_b.rounded([(0, -60), (0, 540), (600, 540)], 45)
SIDE = [(-150, 400), (-4, 400)]   # the side road on the left, where the van waits
START = 60.0
STOP1 = 250.0        # the drop-off bay (dummy_pos[13]) ...
BOARD = STOP1 + 15   # ... and the boarding bay just beyond it (dummy_pos[14])
FENCE = BOARD + 7    # road works 1.5 m ahead of the nose of the bus on the boarding bay
START_AI = STOP1 + 70
STOP2 = distance_to(ROAD, 230, 540)
GOAL = distance_to(ROAD, 560, 540)


def build(lv):
    gm, bus = lv.gm, lv.bus
    lane = lv.road("Avenue", ROAD)
    side = lv.road("SideRoad", SIDE)
    roads = [lane.points, side.points]
    street.dress(lv, "Street", lane, 0, lane.length - 20, roads,
                 keep_clear=(START, STOP1, BOARD, distance_to(ROAD, 0, 400), STOP2, GOAL), step=65, seed=10)

    p, yaw = lane.at(START)
    lv.start(p, yaw)
    lv.world.add(kit.shelter("DepotShelter", lane.at(START + 3, right=lane.right + 5.5)[0], yaw))

    # The opening: start_L10 at once; the riders aboard step off at the depot (drop_passenge,
    # 1.2 s to 5.2 s). The script sets the door as a flag, which the door's int-kind animator
    # ignores, so the carrier opens and shuts it; its letterbox keeps presses off the
    # engine-start key until the script shows that key again (a cue at 3.2 s removes it 2 s on).
    bars = ui.letterbox()
    opening = lv.root.add(kit.carrier("L10_Start", [cue(0.0, gm, "GameManager", "start_L10", sequence=True),
                                                    cue(1.3, bus, "Player", "OpenDoor"), cue(5.2, bus, "Player", "ShutDoor"),
                                                    cue(3.2, bars, "Checkpoint", "delay_2sec")], active=True))
    opening.add(bars)
    # No collider: nothing triggers it; its fields only name harmless objects.
    bars.comp("Checkpoint", checkpoint=bars.child("Top"), str=opening)

    # Approach: arrows and the stop voice.
    lv.approach.add(kit.arrow_sign("Arrows", lane.at(STOP1 - 70, right=6.5)[0], lane.at(STOP1 - 70)[1]))
    lv.approach.add(kit.stop_voice_zone(lane.at(STOP1 - 50)[0], yaw))

    # The road works beyond stop 1 (obj[21]): across the road and both pavements, so the
    # boarding bay is closed while the controls come back under the cover (6.8 s to 8.1 s);
    # Pick_L10 takes it away. Solid, not "Fail".
    fence = lv.root.add(extra_b.fence("RoadWorks", lane.at(FENCE, right=0)[0], yaw, width=15.0))
    lv.obj[21] = fence

    # Stop 1: Drop_L10 puts the bus on the drop-off bay (dummy_pos[13]) and the riders leave
    # (drop_passengeL10, then passenger[26] stands at the stop); at 6.8 s Pick_L10 moves it on to
    # the boarding bay (dummy_pos[14]), passenger[27] waits and passenger[28] boards; then obj[20]
    # (stage 2) is shown and the road works go. The shared door scene opens and shuts the door
    # for the riders leaving; the carrier does it again for those boarding (8.1 s to 13.1 s).
    s1 = lv.stop("Stop1", lane, STOP1, "Pick", carrier="L10_Stop1Cues", marker=13,
                 cues=[cue(1.5, gm, "GameManager", "Drop_L10", sequence=True),
                       cue(6.8, gm, "GameManager", "Pick_L10", sequence=True),
                       cue(8.2, bus, "Player", "OpenDoor"), cue(13.1, bus, "Player", "ShutDoor")])
    bp, by = lane.at(BOARD)
    lv.marker(14, bp, by)
    # Those who left stand where drop_passengeL10's riders stop walking; those waiting stand
    # where the boarding group starts.
    after = [kit.door_point(s1.pos, yaw, out=4.5 + 0.7 * (i % 2), along=6.0 - 1.0 * i) + [yaw - 90] for i in range(4)]
    lv.passenger[26] = lv.root.add(kit.crowd("LeftRiders", after, active=False, seed=8))
    routes = kit.boarding_routes(bp, by, 3)
    lv.passenger[27] = lv.root.add(kit.crowd("Stop1Waiting", [r[0] + [by - 90] for r in routes], seed=1))
    boarding = lv.root.add(kit.walkers("Stop1Boarding", routes, seed=1, sits=True))
    boarding.add(kit.camera("Camera", lane.at(BOARD + 15, right=lane.right + 7, y=2.5)[0],
                            look_at=kit.door_point(bp, by, out=1, y=1.2)))
    lv.passenger[28] = boarding

    # Stage 2: the van's release, arrows at the bend, the stop voice, stop 2 (Pick_L10_2nd on
    # dummy_pos[15]: passenger[29] boards, passenger[30] waits), whose reveal shows stage 3.
    stage2 = lv.root.add(Node("Stage2", active=False))
    lv.obj[20] = stage2
    stage2.add(kit.start_ai_zone(*lane.at(START_AI)))
    bend = distance_to(ROAD, 0, 500)
    stage2.add(kit.arrow_sign("ArrowsBend", lane.at(bend, right=6.5)[0], lane.at(bend)[1]))
    stage2.add(kit.stop_voice_zone(*lane.at(STOP2 - 50)))
    stage3 = lv.root.add(Node("L10_Stage3", active=False))
    s2 = lv.stop("Stop2", lane, STOP2, "Pick_second", parent=stage2, reveals=stage3, marker=15, waiting=3, boarding=3,
                 seed=3)
    lv.passenger[29] = s2.boarding
    lv.passenger[30] = s2.waiting

    # Stage 3: the goal bay at the dead end, with the celebration.
    goal, gy = lane.at(GOAL)
    stage3.add(kit.goal_zone("Goal", goal, gy))
    stage3.add(Node("GoalMark", pos=goal, rot=[0, gy, 0], comps=[kit.shape("box", [4, 0.03, 8], "goal", [0, 0.05, 0])]))
    lv.particles(goal)
    end, ey = lane.at(lane.length - 4)
    lv.world.add(kit.bollards("DeadEnd", end, ey, count=5, gap=1.8))

    # The van: waits at the mouth of the side road on the left, pulls out into the far lane and
    # drives off south past the bus (released once the road works have gone).
    x0 = lv.x0
    hold = [x0 - 7, 0, 398]
    route = [hold, [x0 - 4, 0, 397], [x0 - 2.5, 0, 393], [x0 - 2, 0, 384], [x0 - 2, 0, 150], [x0 - 2, 0, -50]]
    van, hold_zone, van_path, _ = kit.held_vehicle("Bus_go10_1", [x0 - 60, 0, 398], 90, route, hold,
                                                   body="van_white", speed=8)
    lv.root.add([van, hold_zone, van_path])
    lv.player["Bus_go10_1"] = van

    for i, d in enumerate((150, START_AI + 40, distance_to(ROAD, 120, 540), STOP2 + 120)):
        q, y = lane.at(d, right=5.2)
        lv.parked(kit.car(f"Parked{i}", q, y, body=["car_red", "car_blue", "car_white", "car_green"][i]))

    lv.checkpoints(lane, STOP1 + 140, GOAL - 40, 150)

    lv.waypoints(lane, START + 12, STOP1 - 12, step=60)
    lv.waypoints(lane, FENCE + 6, STOP2 - 12, step=60)
    lv.waypoints(lane, STOP2 + 10, GOAL, step=60)
