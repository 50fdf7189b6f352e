"""Level 1 (index 0), "First run": the bus waits at its first stop while riders board and a second
bus pulls in behind and lets one rider off; then the player drives the riders to the goal bay.
No scripted stop, no voice line: the route, its rings and the goal live in obj[4]."""
from sg import kit, sound, street, ui
from sg.core import Node
from sg.kit import cue

TITLE = "First run"

# The main road (region coordinates): south to north, then a sweep right into the goal street.
ROAD = [(0, -230), (0, 240), (10, 275), (35, 305), (70, 322), (110, 330), (260, 330)]
SIDE = [(-60, 120), (60, 120)]
START = 230.0  # metres along the road: the first stop, where the bus waits
GOAL = 740.0   # the goal bay, short of the road's end (a dead end)


def build(lv):
    gm = lv.gm
    lane = lv.road("MainRoad", ROAD)
    lv.road("CrossStreet", SIDE)
    world_roads = [lane.points, [(lv.x0 + x, z) for x, z in SIDE]]
    street.dress(lv, "Street", lane, 20, 760, world_roads, keep_clear=(START, 350, GOAL), seed=1)

    start, yaw = lane.at(START)
    lv.start(start, yaw)

    # The stop where the opening plays.
    stop = lv.world.add(Node("FirstStop"))
    stop.add(kit.shelter("Shelter", lane.at(START + 2, right=7.5)[0], yaw))

    # Riders waiting at the stop: they pace by the shelter, then walk to the door as it opens (13 s).
    waits = []
    for i in range(3):
        a = lane.at(START - 1 + 1.3 * i, right=7.0 + 0.5 * (i % 2))[0]
        b = lane.at(START + 1 + 1.3 * i, right=6.5)[0]
        waits.append([a, b, a, b, a, kit.door_point(start, yaw, out=1.2), kit.door_point(start, yaw)])
    # obj[2] is the stop's opening scene: the timetable board and the riders waiting there, so
    # that a skip (which hides obj[0..3]) also takes away riders who have not boarded yet.
    stop_scene = lv.root.add(Node("StopScene"))
    lv.obj[2] = stop_scene
    stop_scene.add(kit.box("Timetable", lane.at(START - 4, right=7.8)[0], [1.2, 2.0, 0.15], "sign_white",
                           rot=[0, yaw + 90, 0]))
    stand = stop_scene.add(kit.walkers("WaitingRiders", waits, speed=0.75, active=True))
    lv.manager["passengStand_1"] = stand

    # The second bus: arrives behind ours at about 30 s and stops; its door opens at 33 s.
    behind, _ = lane.at(START - 18)
    spawn, _ = lane.at(START - 198)
    coming = lv.root.add(kit.coach("ComingBus", spawn, yaw, body="coach_body"))
    coming_path = lv.root.add(kit.path("ComingBusPath", [behind]))
    coming.comps.append({"type": "WaypointFollower", "path": coming_path, "speed": 6.0, "loop": False})
    coming.add(sound.vehicle_engine(bus=True, volume=0.6))
    door = coming.add(kit.door_leaf("Door"))
    lv.manager["comingBus"] = coming
    lv.manager["doorR_1"] = door
    off = lv.root.add(kit.walkers("SteppingOff", [[kit.door_point(behind, yaw, out=0.0),
                                                    kit.door_point(behind, yaw, out=1.5),
                                                    kit.door_point(behind, yaw, out=4.5, along=3),
                                                    kit.door_point(behind, yaw, out=4.5, along=30)]],
                                  speed=1.2, seed=4))
    lv.manager["pessng_1"] = off

    # Opening props: obj[0] carries the hand-over cue at 32 s; obj[3] is the letterbox.
    cues = lv.root.add(kit.carrier("OpeningCues", [cue(32.0, gm, "GameManager", "Skip_Cutscene_L1")],
                                   duration=33, active=True))
    lv.obj[0] = cues
    title = lv.root.add(ui.text("OpeningTitle", "Level 1 — First run", anchor=(0.5, 0.2), size=(700, 70), font=44,
                                layer=ui.LETTERBOX))
    lv.obj[1] = title
    # The narrator tells what the opening shows; a skip hides the title and the voice goes with it.
    title.add(sound.narration("story_level1"))
    # The engine-start key stays hidden through this opening: nothing to keep presses off.
    lv.obj[3] = lv.root.add(ui.letterbox(block=False))
    # From the pavement ahead of the bus, looking back along the kerb: its door with the riders
    # walking to it from the shelter, and the second bus's door behind it.
    cam_pos = lane.at(START + 15, right=6.2, y=2.8)[0]
    lv.cameraa[0] = lv.root.add(kit.camera("OpeningCamera", cam_pos, look_at=lane.at(START - 4, right=3.2, y=1.2)[0],
                                           priority=10, fov=55))
    lv.skip[0] = lv.root.add(ui.skip_button("Skip", gm, ["Skip_Cutscene_L1"]))

    # obj[4]: the route, shown at the hand-over. Child 0 is the stop highlight it hides.
    route = lv.root.add(Node("RouteProps", active=False))
    route.add(Node("OpeningStopHighlight", pos=start, rot=[0, yaw, 0],
                   comps=[kit.shape("box", [3.2, 0.03, 12], "stop_mark", [0, 0.05, 0])]))
    lv.obj[4] = route
    for d, right in ((START + 40, 6.5), (START + 105, 6.5), (GOAL - 40, 6.5)):
        p, y = lane.at(d, right=right)
        route.add(kit.arrow_sign(f"Arrows{int(d)}", p, y))
    route.add(kit.checkpoint_chain("Rings", lane, START + 60, GOAL - 30, 60, active=True))
    for i, d in enumerate((START + 70, START + 160, GOAL - 60)):
        p, y = lane.at(d, right=-2)
        route.add(kit.car(f"ParkedCar{i}", lane.at(d, right=5.0)[0], y, body=["car_blue", "car_white", "car_green"][i]))
    goal, gy = lane.at(GOAL)
    route.add(kit.goal_zone("Goal", goal, gy))
    route.add(Node("GoalMark", pos=goal, rot=[0, gy, 0], comps=[kit.shape("box", [4, 0.03, 8], "goal", [0, 0.05, 0])]))
    end, ey = lane.at(lane.length - 4)
    route.add(kit.bollards("DeadEnd", end, ey, count=5, gap=1.8))
    lv.particles(goal)
    lv.world.add(kit.pond("Pond", lane.at(GOAL, right=-18)[0], (10, 16)))

    # The autopilot's route: from the stop to the goal bay.
    lv.waypoints(lane, START + 12, GOAL)
