"""Level 9 (index 8), "Story and the late riders": a story scene shows three friends running late
for the bus (Cutscene_L9); at stop 1 they catch it, boarding in a scene of their own (Pick_L9
switches no group); a coach pulls out of a side road; more riders board at the riverside stop 2
(Pick_L9_2nd) and everyone leaves at the drop-off further along the river."""
from sg import extra_b, kit, sound, street, ui
from sg.core import Node
from sg.extra_b import distance_to
from sg.kit import cue

TITLE = "Story and the late riders"

# North along the high street, a sweep left, then west along the river to a dead end.
ROAD = extra_b.rounded([(0, -60), (0, 560), (-540, 560)], 40)
SIDE = [(150, 400), (4, 400)]     # the side road on the right, where the coach waits
START = 60.0
STOP1 = 240.0                     # no marker: the bus stands where the zone halts it
START_AI = STOP1 + 60
STOP2 = distance_to(ROAD, -200, 560)
DROP = distance_to(ROAD, -430, 560)
RIVER = ((-520, -60), (576, 660))   # x and z extent, region coordinates (north of the river road)
# Where the bus's origin comes to rest after meeting the stop-1 zone at the route's speed
# (measured with tools/scenegen/playtest.py): the late riders walk to the door of a bus there.
STOP1_REST = -7.1


def build(lv):
    gm = lv.gm
    lane = lv.road("MainRoad", ROAD)
    side = lv.road("SideRoad", SIDE)
    roads = [lane.points, side.points]
    bend = distance_to(ROAD, 0, 520)
    street.dress(lv, "Street", lane, 0, bend, roads, keep_clear=(STOP1, distance_to(ROAD, 0, 400)), step=65,
                 seed=9)
    # The river road: houses on the left, the promenade and the river on the right.
    extra_b.dress_side(lv, "RiverStreet", lane, bend + 60, lane.length - 10, roads, -1, keep_clear=(STOP2, DROP),
                       step=65, seed=3)
    (ax, az), (bx, bz) = [(lv.x0 + RIVER[0][0], RIVER[1][0]), (lv.x0 + RIVER[0][1], RIVER[1][1])]
    lv.world.add(extra_b.water("River", [(ax + bx) / 2, 0, (az + bz) / 2], 0, (bx - ax, bz - az)))
    for i, d in enumerate((STOP2 - 90, STOP2 + 60, DROP - 60)):
        q, y = lane.at(d, right=7.5)
        lv.world.add(kit.tree(f"PromenadeTree{i}", q, 6.5, "leaves_dark"))

    p, yaw = lane.at(START)
    lv.start(p, yaw)

    # The story: the opening carrier starts Cutscene_L9 at 0.5 s; obj[19] is the scene, with its
    # skip button (child 0, skip[4]), its own camera (above the driving camera), the letterbox
    # that keeps presses off the engine-start key, a caption and the voice.
    lv.root.add(kit.carrier("L9_Story", [cue(0.5, gm, "GameManager", "Cutscene_L9", sequence=True)], active=True))
    story = lv.root.add(Node("StoryScene", active=False))
    lv.obj[19] = story
    lv.skip[4] = story.add(ui.skip_button("Skip", gm, ["Skip_Cutscene_L9"], active=False))
    story.add(kit.camera("Camera", lane.at(STOP1 + 30, right=-5, y=3.5)[0],
                         look_at=lane.at(STOP1 + 2, right=6, y=1.2)[0], priority=10, fov=45))
    # Three friends hurry down the pavement towards the stop; the bus waits down the road.
    runs = []
    for i in range(3):
        a = lane.at(STOP1 + 34 + 3 * i, right=7.0 + 0.6 * (i % 2))[0]
        b = lane.at(STOP1 + 4 + 1.2 * i, right=7.0)[0]
        runs.append([a, b])
    story.add(kit.walkers("Friends", runs, speed=1.5, active=True, seed=7))
    story.add(kit.box("StationClock", lane.at(STOP1 + 8, right=9.5)[0], [0.3, 3.2, 0.3], "pole"))
    story.add(ui.letterbox())
    story.add(ui.text("Caption", "Running late! Three friends hurry to catch the bus to the river market.",
                      anchor=(0.5, 1), offset=(0, -40), size=(1100, 60), font=28, layer=ui.LETTERBOX))
    story.add(sound.narration("story_level9"))

    # Approach: arrows and the stop voice.
    lv.approach.add(kit.arrow_sign("Arrows", lane.at(STOP1 - 70, right=6.5)[0], lane.at(STOP1 - 70)[1]))
    lv.approach.add(kit.stop_voice_zone(lane.at(STOP1 - 50)[0], yaw))

    # Stop 1: no marker and no rider group of the script's own, so its carrier is the boarding:
    # the friends from the story arrive at the door and board, seen through its camera while
    # Pick_L9 has the driving camera off (2.8 s to 7.8 s); then obj[18] (stage 2) is shown.
    s1 = lv.stop("Stop1", lane, STOP1, "Pick", cues=[cue(1.5, gm, "GameManager", "Pick_L9", sequence=True)],
                 carrier="L9_Stop1Boarding")
    rest, ry = lane.at(STOP1 + STOP1_REST)
    late = [[lane.at(STOP1 + 6 + 2.5 * i, right=7.2)[0], kit.door_point(rest, ry, out=1.0), kit.door_point(rest, ry),
             kit.door_point(rest, ry, out=-1.2, along=-0.5, y=0.4)] for i in range(3)]
    s1.carrier.add(kit.walkers("Friends", late, speed=2.0, active=True, seed=7))
    s1.carrier.add(kit.camera("Camera", lane.at(STOP1 - 12, right=8, y=2.6)[0],
                              look_at=kit.door_point(rest, ry, out=1.0, y=1.2)))

    # Stage 2: the coach's release, the stop voice, stop 2 by the river (Pick_L9_2nd on
    # dummy_pos[12]), whose reveal zone shows stage 3.
    stage2 = lv.root.add(Node("Stage2", active=False))
    lv.obj[18] = stage2
    stage2.add(kit.start_ai_zone(*lane.at(START_AI)))
    stage2.add(kit.arrow_sign("ArrowsBend", lane.at(bend - 30, right=6.5)[0], lane.at(bend - 30)[1]))
    stage2.add(kit.stop_voice_zone(*lane.at(STOP2 - 50)))
    stage3 = lv.root.add(Node("L9_Stage3", active=False))
    s2 = lv.stop("Stop2", lane, STOP2, "Pick_second", parent=stage2, reveals=stage3, marker=12, waiting=3, boarding=3,
                 seed=6)
    lv.passenger[24] = s2.waiting
    lv.passenger[25] = s2.boarding

    # Stage 3: the drop-off (no script of its own: the shared drop-off scene ends the level).
    drop = lv.stop("DropOff", lane, DROP, "Drop", parent=stage3, shelter=False)
    stage3.add(Node("DropMark", pos=drop.pos, rot=[0, drop.yaw, 0],
                    comps=[kit.shape("box", [4, 0.03, 10], "goal", [0, 0.05, 0])]))
    lv.particles(drop.pos)
    end, ey = lane.at(lane.length - 4)
    lv.world.add(kit.bollards("DeadEnd", end, ey, count=5, gap=1.8))

    # The coach: waits at the mouth of the side road on the right, turns left into the far lane
    # and drives off south past the bus.
    x0 = lv.x0
    hold = [x0 + 7, 0, 402]
    route = [hold, [x0 + 3, 0, 401], [x0 - 1, 0, 397], [x0 - 2, 0, 388], [x0 - 2, 0, 200], [x0 - 2, 0, -50]]
    coach, hold_zone, coach_path, _ = kit.held_vehicle("Bus_go9_1", [x0 + 70, 0, 402], -90, route, hold,
                                                       body="coach_body_red", speed=7, bus=True)
    lv.root.add([coach, hold_zone, coach_path])
    lv.player["Bus_go9_1"] = coach

    for i, d in enumerate((150, STOP1 + 90, distance_to(ROAD, 0, 470), STOP2 + 110)):
        q, y = lane.at(d, right=5.2 if d < bend else -5.2)
        lv.parked(kit.car(f"Parked{i}", q, y, body=["car_green", "car_white", "car_red", "car_black"][i]))

    lv.checkpoints(lane, STOP1 + 140, DROP - 40, 150)

    lv.waypoints(lane, START + 12, STOP1 - 12, step=60)
    lv.waypoints(lane, STOP1 + 12, STOP2 - 12, step=60)
    lv.waypoints(lane, STOP2 + 10, DROP - 12, step=60)
    lv.waypoint(lane.at(DROP + 6)[0])
