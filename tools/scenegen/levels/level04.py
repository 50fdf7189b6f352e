"""Level 4 (index 3), "Morning boarding": riders board in the depot before the bus leaves
(start_L4), the bus leaves through the depot gate, riders board at stop 1 (Pick_L4) and stop 2
(Pick_L4_2nd), and leave at the shared stop 7 (Drop_L4). No voice lines."""
from sg import kit, ui
from sg.core import Node
from sg.kit import cue

from levels import region3
from levels.region3 import DEPOT_GATE_X, L4_STOP1, L4_STOP2, STOP7

TITLE = "Morning boarding"

START = 15.0     # metres along the depot lane: the bus's bay in the yard
START_AI = 370.0  # z on the main road: releases the van, which waits on the side road at z 440


def build(lv):
    gm = lv.gm
    r3 = region3.build(lv)
    lane = r3["depot"]  # from the yard through the gate onto the main road, north
    join = kit.polyline_length(region3.DEPOT_ROAD)

    def d(z):
        """Distance along this level's lane of the main-road point at z."""
        return join + z - region3.DEPOT_ROAD[-1][1]

    start, yaw = lane.at(START)
    lv.start(start, yaw)

    # The opening: start_L4 at 0.0 covers the screen, then the waiting riders (passenger[11])
    # give way to the boarding group (passenger[10]) with its own camera; it shows the
    # engine-start button at 6.1 s. start_L4 sets the door as a flag, which the bus door's
    # int-kind animator ignores, so the carrier opens and shuts it with Player.Door.
    bus = lv.bus
    lv.root.add(kit.carrier("L4_Start", [cue(0.0, gm, "GameManager", "start_L4", sequence=True),
                                         cue(1.2, bus, "Player", "OpenDoor"), cue(6.0, bus, "Player", "ShutDoor")],
                            duration=7, active=True))
    lv.passenger[11] = lv.root.add(kit.crowd("DepotWaiting", [
        lane.at(START + 2 + 1.3 * i, right=6.6 + 0.6 * (i % 2))[0] + [yaw - 90] for i in range(4)], seed=5))
    board0 = lv.root.add(kit.walkers("DepotBoarding", kit.boarding_routes(start, yaw, 4), seed=5, sits=True))
    board0.add(kit.camera("Camera", lane.at(START + 16, right=9, y=2.6)[0], look_at=kit.door_point(start, yaw, out=1)))
    # Faint and full screen: the engine-start key underneath takes no press during the boarding.
    board0.add(ui.letterbox())
    board0.add(ui.text("Caption", "Morning shift: your first riders get on at the depot.", anchor=(0.5, 1),
                       offset=(0, -40), size=(1000, 56), font=28, layer=ui.LETTERBOX))
    lv.passenger[10] = board0

    # Approach: arrows to the gate and along the main road to stop 1.
    for dd, right in ((START + 40, 6.5), (d(120), -6.5), (d(L4_STOP1 - 70), 6.5)):
        p, y = lane.at(dd, right=right)
        lv.approach.add(kit.arrow_sign(f"Arrows{int(dd)}", p, y))

    # The depot gate: a long "barier" zone across the access road; the boom lifts on entry.
    gx = DEPOT_GATE_X - region3.DEPOT_ROAD[0][0]
    gate_pos, gate_yaw = lane.at(gx, right=0)
    lv.root.add(kit.barrier_gate("DepotGate", gate_pos, gate_yaw))

    # Stop 1: Pick_L4 puts the bus on dummy_pos[5]; passenger[12] waits, passenger[13] boards.
    stop1, y1 = lane.at(d(L4_STOP1))
    z1 = lv.root.add(kit.stop_zone("Stop1", stop1, y1, "Pick"))
    lv.root.add(kit.reveal("Stop1Reveal", z1, lv.root.add(
        kit.carrier("L4_Stop1Cues", [cue(1.5, gm, "GameManager", "Pick_L4", sequence=True)]))))
    lv.marker(5, stop1, y1)
    lv.passenger[12] = lv.root.add(kit.crowd("Stop1Waiting", [
        lane.at(d(L4_STOP1) + 1 + 1.3 * i, right=6.9 + 0.6 * (i % 2))[0] + [y1 - 90] for i in range(3)], seed=6))
    board1 = lv.root.add(kit.walkers("Stop1Boarding", kit.boarding_routes(stop1, y1, 3), seed=6, sits=True))
    board1.add(kit.camera("Camera", lane.at(d(L4_STOP1) + 15, right=9, y=2.5)[0],
                          look_at=kit.door_point(stop1, y1, out=1)))
    lv.passenger[13] = board1

    # Stage 2 (obj[8], shown by Pick_L4): the van's release and stop 2.
    stage2 = lv.root.add(Node("Stage2", active=False))
    lv.obj[8] = stage2
    stage2.add(kit.start_ai_zone(lane.at(d(START_AI))[0], y1))
    stop2, y2 = lane.at(d(L4_STOP2))
    z2 = stage2.add(kit.stop_zone("Stop2", stop2, y2, "Pick_second"))
    stage3 = lv.root.add(Node("L4_Stage3", active=False))
    stage2.add(kit.reveal("Stop2Reveal", z2, stage3))
    lv.marker(6, stop2, y2)
    lv.passenger[14] = lv.root.add(kit.crowd("Stop2Waiting", [
        lane.at(d(L4_STOP2) + 1 + 1.3 * i, right=6.9 + 0.6 * (i % 2))[0] + [y2 - 90] for i in range(4)], seed=7))
    board2 = lv.root.add(kit.walkers("Stop2Boarding", kit.boarding_routes(stop2, y2, 4), seed=7, sits=True))
    board2.add(kit.camera("Camera", lane.at(d(L4_STOP2) + 15, right=9, y=2.5)[0],
                          look_at=kit.door_point(stop2, y2, out=1)))
    lv.passenger[15] = board2

    # Stage 3: the drop-off at the shared stop 7; Drop_L4 puts the bus on dummy_pos[7].
    drop, yd = lane.at(d(STOP7))
    zd = stage3.add(kit.stop_zone("DropOff", drop, yd, "Drop"))
    stage3.add(kit.reveal("DropReveal", zd, lv.root.add(
        kit.carrier("L4_DropCues", [cue(0.2, gm, "GameManager", "Drop_L4", sequence=True)]))))

    # The van: waits at the mouth of the side road on the left, pulls out into the far lane and
    # drives south past the bus. Its tyres go in bus_go3_1_tyre (kit.held_vehicle does that).
    side_z = region3.SIDE_L4[0][1]
    hold = lv.at(-6, side_z - 2)
    route = [hold, lv.at(-3, side_z - 6), lv.at(-2, side_z - 16), lv.at(-2, -150)]
    van, hold_zone, van_path, _ = kit.held_vehicle("Bus_go4_1", lv.at(-60, side_z - 2), 90, route, hold,
                                                   body="van_white", speed=8)
    lv.root.add([van, hold_zone, van_path])
    lv.player["Bus_go4_1"] = van

    lv.checkpoints(lane, d(L4_STOP1 + 60), d(STOP7 - 50), 70)
    lv.particles(drop)

    # The autopilot's route: out of the yard, through the gate and the bend, then stop by stop.
    lv.waypoints(lane, START + 8, START + 8 + 8 * 26, 8)  # every 8 m up to just past the bend
    lv.waypoints(lane, join + 30, d(L4_STOP1) - 14)
    lv.waypoints(lane, d(L4_STOP1) + 8, d(L4_STOP2) - 14)
    lv.waypoints(lane, d(L4_STOP2) + 8, d(STOP7) - 14)
    lv.waypoint(lane.at(d(STOP7) + 8)[0])

