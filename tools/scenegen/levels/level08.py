"""Level 8 (index 7), "Ducks": riders board at the shared stop 9 (Pick_L8); a van pulls out of a
side road; the route loops east over the freight line's level crossing and back to the same stop,
where ducks cross while more riders board (Duck_L8); everyone leaves at the drop-off up the
north road (Drop_L8).

Region 5 is shared with level 6, which builds the harbour and north roads; this file adds the
loop, the van's side road and the freight line (sg/extra_b.py, REGION5)."""
from sg import extra_b, kit, shared, sound, street, ui
from sg.core import Node
from sg.extra_b import REGION5, distance_to
from sg.kit import cue

TITLE = "Ducks"

DRIVE = REGION5["loop_drive"]
START = 15.0
STOP1 = distance_to(DRIVE, 0, shared.STOP9["z"])            # the shared stop 9, first visit
START_AI = STOP1 + 35                                        # releases the van before its side road
LOOP = (distance_to(DRIVE, 20, 440), distance_to(DRIVE, 20, 160, after=700))
CROSSING = distance_to(DRIVE, 150, 304)                      # the barrier, just before the rails
STOP2 = distance_to(DRIVE, 0, shared.STOP9["z"] - 20, after=700)   # 20 m short of stop 9, second visit
DROP = distance_to(DRIVE, 0, 580, after=700)


def build(lv):
    gm = lv.gm
    extra_b.use_materials(lv)
    lane = lv.lane(DRIVE)
    lv.road("LoopRoad", REGION5["loop"])
    lv.road("VanLane", REGION5["van_lane"])
    x0 = lv.x0
    for i, (x, z) in enumerate(((6, 434), (6, 166))):
        lv.world.add(extra_b.junction(f"Junction{i}", [x0 + x, 0, z]))
    roads = extra_b.region5_roads(lv)
    street.dress(lv, "LoopStreet", lane, LOOP[0] + 10, LOOP[1] - 10, roads, keep_clear=(CROSSING,), step=65,
                 seed=8)
    a, b = REGION5["rail"]
    lv.world.add(extra_b.railway("FreightLine", (x0 + a[0], a[1]), (x0 + b[0], b[1])))
    lv.world.add(extra_b.buffer_stop("BufferStop", [x0 + a[0] - 1, 0, a[1]], 90))
    lv.world.add(kit.pond("DuckPond", [x0 - 22, 0, 312], (14, 10)))

    p, yaw = lane.at(START)
    lv.start(p, yaw)

    # Approach: arrows and the stop voice before stop 1.
    lv.approach.add(kit.arrow_sign("Arrows", lane.at(STOP1 - 80, right=6.5)[0], lane.at(STOP1 - 80)[1]))
    lv.approach.add(kit.stop_voice_zone(lane.at(STOP1 - 50)[0], yaw))

    # Stop 1 = the shared stop 9: Pick_L8 puts the bus on dummy_pos[9]; passenger[18] waits and
    # passenger[19] boards (both built with the stop); then obj[14] (stage 2) is shown.
    stop9, d9 = lv.shared_stop(shared.STOP9)
    lv.stop("Stop1", stop9, d9, "Pick", cues=[cue(1.5, gm, "GameManager", "Pick_L8", sequence=True)],
            carrier="L8_Stop1Cues", shelter=False)

    # Stage 2: the van's release, the level crossing, arrows into the loop, the stop voice and
    # stop 2 on the way back, 20 m short of stop 9 (Duck_L8 puts the bus on dummy_pos[9]).
    stage2 = lv.root.add(Node("Stage2", active=False))
    lv.obj[14] = stage2
    stage2.add(kit.start_ai_zone(*lane.at(START_AI)))
    cp, cy = lane.at(CROSSING, right=0)
    stage2.add(kit.barrier_gate("LevelCrossing", cp, cy))
    stage2.add(kit.arrow_sign("ArrowsLoop", lane.at(LOOP[0] - 60, right=6.5)[0], lane.at(LOOP[0] - 60)[1]))
    stage2.add(kit.stop_voice_zone(*lane.at(STOP2 - 50)))
    stage3 = lv.root.add(Node("L8_Stage3", active=False))
    s2 = lv.stop("Stop2", lane, STOP2, "Pick_second", parent=stage2, reveals=stage3, shelter=False)
    ducks = lv.root.add(duck_scene(lv, lv.day.arrays.dummy_pos[9]))
    stage2.add(kit.reveal("Stop2DuckReveal", s2.zone, ducks))

    # Stage 3: the drop-off bay up the north road. Drop_L8 uses no marker: the bus stays where
    # the zone halts it.
    drop = lv.stop("DropOff", lane, DROP, "Drop", parent=stage3, carrier="L8_DropCues", shelter=False,
                   cues=[cue(0.3, gm, "GameManager", "Drop_L8", sequence=True)])
    stage3.add(Node("DropMark", pos=drop.pos, rot=[0, drop.yaw, 0],
                    comps=[kit.shape("box", [4, 0.03, 10], "goal", [0, 0.05, 0])]))
    lv.particles(drop.pos)

    # The van: waits at the mouth of the side road on the left of the north road, pulls out
    # into the far lane and drives off south past the bus.
    hold = [x0 - 7, 0, 398]
    route = [hold, [x0 - 4, 0, 397], [x0 - 2.5, 0, 393], [x0 - 2, 0, 384], [x0 - 2, 0, 250], [x0 - 2, 0, 60]]
    van, hold_zone, van_path, _ = kit.held_vehicle("Bus_go8_1", [x0 - 60, 0, 398], 90, route, hold,
                                                   body="van_white", speed=8)
    lv.root.add([van, hold_zone, van_path])
    lv.player["Bus_go8_1"] = van

    # Parked cars along the loop ("Fail"), clear of the junctions and the crossing.
    for i, d in enumerate((LOOP[0] + 70, CROSSING - 90, CROSSING + 70, LOOP[1] - 60)):
        q, y = lane.at(d, right=5.2)
        lv.parked(kit.car(f"Parked{i}", q, y, body=["car_blue", "car_black", "car_red"][i % 3]))

    lv.checkpoints(lane, LOOP[0] + 40, LOOP[1] - 20, 140)

    lv.waypoints(lane, START + 12, STOP1 - 12, step=60)
    lv.waypoints(lane, STOP1 + 10, STOP2 - 12, step=60)
    # Duck_L8 moves the bus 20 m on to stop 9: the route goes on from there.
    lv.waypoints(lane, STOP2 + 30, DROP - 12, step=60)
    lv.waypoint(lane.at(DROP + 6)[0])


def duck_scene(lv, marker):
    """obj[16]: ducks crossing from the shelter side to the pond in front of the bus standing on
    stop 9, and more riders hurrying to its door, seen through the stop's boarding camera while
    Duck_L8 runs. Its first child is the level's skip button (obj[17]); at 10.5 s, once
    Duck_L8 has given the controls back, its cue tidies the scene away with the skip."""
    gm = lv.gm
    scene = Node("DuckScene", active=False)
    lv.obj[16] = scene
    lv.obj[17] = scene.add(ui.skip_button("Skip", gm, ["Skip_Cutscene_L8"]))
    kit.staged(scene, 11.0, [cue(10.5, gm, "GameManager", "Skip_Cutscene_L8")])
    mp, my = marker.pos, marker.rot[1]
    x0 = lv.x0
    z = mp[2] + 9.0   # 3.5 m ahead of the bus's nose
    routes = [[[x0 + 5.0 + 0.6 * i, 0, z + 0.3 * (i % 2)], [x0 - 9.0, 0, z + 1.0], [x0 - 17.0, 0, z + 2.0]]
              for i in range(5)]
    scene.add(extra_b.ducks("Ducks", routes, speed=1.6))
    late = [[kit.door_point(mp, my, out=3.5, along=7.0 + 2.5 * i), kit.door_point(mp, my, out=1.0),
             kit.door_point(mp, my), kit.door_point(mp, my, out=-1.2, along=-0.5, y=0.4)] for i in range(3)]
    scene.add(kit.walkers("LateRiders", late, speed=1.3, active=True, seed=4))
    scene.add(sound.quacks([x0 - 2.0, 0.5, z + 1.0]))
    return scene
