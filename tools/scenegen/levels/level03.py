"""Level 3 (index 2), "Story, two stops, drop-off": a short story scene opens the level; riders
board at stop 1 (Pick_L3) and stop 2 (Pick_L3_2nd) and leave at the drop-off (Drop_L3)."""
from sg import kit, sound, street, ui
from sg.core import Node
from sg.kit import cue

TITLE = "Story, two stops, drop-off"

# North along the main road, a sweep right, then east along the avenue to a dead end.
ROAD = [(0, -60), (0, 380), (12, 415), (40, 440), (80, 452), (120, 455), (560, 455)]
SIDE = [(-150, 340), (-4, 340)]   # side road on the left, where the other bus waits
STOP1 = 250.0
START_AI = 300.0
STOP2 = 660.0
DROP = 930.0


def build(lv):
    gm = lv.gm
    lane = lv.road("MainRoad", ROAD)
    side = lv.road("SideRoad", SIDE)
    street.dress(lv, "Street", lane, 0, lane.length - 10, [lane.points, side.points],
                 keep_clear=(STOP1, 400, STOP2, DROP), seed=3)
    lv.world.add(kit.billboard("Billboard", lane.at(150, right=-12)[0], lane.at(150)[1] + 180))
    lv.world.add(kit.road_works("RoadWorks", lane.at(520, right=-6.2)[0], lane.at(520)[1]))

    start, yaw = lane.at(60)
    lv.start(start, yaw)

    # The story: the opening carrier starts Cutscene_L3 at 0.5 s; obj[13] is the scene with its
    # own camera (above the driving camera), its letterbox and its skip button (child 0).
    lv.root.add(kit.carrier("L3_Story", [cue(0.5, gm, "GameManager", "Cutscene_L3", sequence=True)], active=True))
    story = lv.root.add(Node("StoryScene", active=False))
    lv.obj[13] = story
    lv.skip[1] = story.add(ui.skip_button("Skip", gm, ["Skip_Cutscene_L3"], active=False))
    story.add(kit.camera("Camera", lane.at(STOP1 + 14, right=-6, y=3.0)[0], look_at=lane.at(STOP1, right=7, y=1.4)[0],
                         priority=10, fov=45))
    story.add(kit.walkers("Family", [[lane.at(STOP1 + 20 + 2 * i, right=7.5)[0], lane.at(STOP1 + 3 + i, right=7.2)[0]]
                                     for i in range(3)], speed=1.2, active=True, seed=2))
    story.add(kit.person("Grandpa", lane.at(STOP1 + 1, right=8.2)[0], lane.at(STOP1)[1] - 90, "shirt_grey",
                         height=1.65))
    story.add(ui.letterbox())
    story.add(ui.text("Caption", "The Millers take the bus to see Grandpa. Pick them up on the way!",
                      anchor=(0.5, 1), offset=(0, -40), size=(1100, 60), font=28, layer=ui.LETTERBOX))
    story.add(sound.narration("story_level3"))

    # Approach: arrows, the stop voice.
    for d in (90, STOP1 - 70):
        lv.approach.add(kit.arrow_sign(f"Arrows{int(d)}", lane.at(d, right=6.5)[0], lane.at(d)[1]))
    lv.approach.add(kit.stop_voice_zone(lane.at(STOP1 - 50)[0], yaw))

    # Stop 1: Pick_L3 places the bus on dummy_pos[2]; passenger[4] waits, passenger[3] boards,
    # then obj[6] (stage 2) is shown.
    s1 = lv.stop("Stop1", lane, STOP1, "Pick", cues=[cue(1.5, gm, "GameManager", "Pick_L3", sequence=True)],
                 carrier="L3_Stop1Cues", marker=2, waiting=3, boarding=3, seed=2)
    lv.passenger[4] = s1.waiting
    lv.passenger[3] = s1.boarding

    # Stage 2: the other bus's release, the stop voice, stop 2 (Pick_L3_2nd on dummy_pos[3]), whose
    # reveal zone shows stage 3.
    stage2 = lv.root.add(Node("Stage2", active=False))
    lv.obj[6] = stage2
    stage2.add(kit.start_ai_zone(lane.at(START_AI)[0], yaw))
    stage2.add(kit.stop_voice_zone(*lane.at(STOP2 - 50)))
    stage3 = lv.root.add(Node("L3_Stage3", active=False))
    s2 = lv.stop("Stop2", lane, STOP2, "Pick_second", parent=stage2, reveals=stage3, marker=3, waiting=3, boarding=3,
                 seed=4)
    lv.passenger[5] = s2.waiting
    lv.passenger[6] = s2.boarding

    # Stage 3: the drop-off; Drop_L3 places the bus on dummy_pos[4].
    drop = lv.stop("DropOff", lane, DROP, "Drop", parent=stage3, marker=4, carrier="L3_DropCues",
                   cues=[cue(0.2, gm, "GameManager", "Drop_L3", sequence=True)])
    lv.world.add(kit.bollards("DeadEnd", lane.at(lane.length - 3, right=0)[0], drop.yaw, count=5, gap=1.8))

    # The other bus: waits at the mouth of the side road, pulls out into the far lane, drives off.
    hold = [lv.x0 - 6, 0, 338]
    route = [hold, [lv.x0 - 3, 0, 333], [lv.x0 - 2, 0, 322], [lv.x0 - 2, 0, 100], [lv.x0 - 2, 0, -55]]
    other, hold_zone, other_path, _ = kit.held_vehicle("Bus_go3_1", [lv.x0 - 60, 0, 338], 90, route, hold,
                                                       body="coach_body", speed=7, bus=True)
    lv.root.add([other, hold_zone, other_path])
    lv.player["Bus_go3_1"] = other

    for i, d in enumerate((180, 330, 600, 780, 870)):
        p, y = lane.at(d, right=5.2)
        lv.parked(kit.car(f"Parked{i}", p, y, body=["car_red", "car_blue", "car_white"][i % 3]))
    lv.checkpoints(lane, 380, 880, 75)
    lv.particles(drop.pos)

    lv.waypoints(lane, 70, STOP1 - 12)
    lv.waypoints(lane, STOP1 + 10, STOP2 - 12)
    lv.waypoints(lane, STOP2 + 10, DROP - 12)
    lv.waypoint(lane.at(DROP + 6)[0])
