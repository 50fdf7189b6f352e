"""Region 3, shared by levels 4 and 5: one main road south to north through the shared stop 7
(dummy_pos[7]: level 4's drop-off, level 5's stop 2), the bus depot level 4 starts in (its access
road joins the main road from the west), and the two side roads on the left where the levels'
held vehicles wait. Built once, by whichever of the two levels comes first; both read the same
places from here.

Region coordinates: x metres right of the region's axis, z along it. The main road runs along
x = 0 and is driven on its right lane (x = 2), so distances along the main lane are z + 300.
"""
from sg import kit, shared, street
from sg.extra_a import clear_around
from sg.core import Node

MAIN_SOUTH = -300.0
MAIN_NORTH = 1000.0
STOP7 = shared.STOP7["z"]  # 600: the shared stop; scene_day builds its road stretch, marker and shelter
STOP7_HALF = 60.0          # half the length of that stretch

# The depot access road: east out of the yard, through the gate, left onto the main road (north
# of the hills the environment puts beside the region's road).
DEPOT_Z = 200.0
DEPOT_ROAD = [(-190, DEPOT_Z), (-32, DEPOT_Z), (-14, DEPOT_Z + 4), (-5, DEPOT_Z + 14), (0, DEPOT_Z + 32)]
DEPOT_GATE_X = -118.0
# Side roads on the left of the main road: where level 5's van (z 40) and level 4's van (z 440) wait.
SIDE_L5 = [(-110, 40), (-4, 40)]
SIDE_L4 = [(-110, 440), (-4, 440)]

# Stops along the main road (z): each level's own; the shared one is STOP7.
L5_STOP1 = -90.0
L4_STOP1 = 310.0
L4_STOP2 = 510.0
L5_DROP = 900.0


def main_z(z):
    """Distance along the main lane (it starts at the road's south end) of the point at z."""
    return z - MAIN_SOUTH


class _Shared:
    """What street.dress needs of a level (its world and night-light groups), pointing at the
    region's shared groups instead of one level's."""

    def __init__(self, lv, world, lights):
        self.world, self.lights, self.high_detail = world, lights, lv.high_detail


def build(lv):
    """The region's roads, depot and street (scene level), once; returns the places both levels
    use: the main lane, the depot lane (depot to the north end) and the world road polylines."""
    day = lv.day
    if getattr(day, "region3", None) is not None:
        return day.region3
    # Scene level, shared by both levels: not inside either level's own world group.
    w = day.region(lv.region).add(Node("Levels4and5"))
    shared_lv = _Shared(lv, w, day.night_region(lv.region).add(Node("Levels4and5")))
    parked = day.traffic.add(Node("Levels4and5"))

    def road(name, points):
        w.add(kit.road(name, [(lv.x0 + x, z) for x, z in points]))

    main = lv.lane([(0, MAIN_SOUTH), (0, MAIN_NORTH)])
    # The main road in two pieces around the shared stop's stretch, which scene_day draws.
    road("MainRoadSouth", [(0, MAIN_SOUTH), (0, STOP7 - STOP7_HALF)])
    road("MainRoadNorth", [(0, STOP7 + STOP7_HALF), (0, MAIN_NORTH)])
    road("DepotRoad", DEPOT_ROAD)
    road("SideRoadSouth", SIDE_L5)
    road("SideRoadNorth", SIDE_L4)
    depot = lv.lane(DEPOT_ROAD[:-1] + [(0, DEPOT_ROAD[-1][1]), (0, MAIN_NORTH)])
    roads = [main.points, depot.points, lv.lane(SIDE_L5, 0).points, lv.lane(SIDE_L4, 0).points]

    # The depot: a paved yard around the start of the access road, the bus hall behind it, a
    # second bus parked at the far bay, the fence along the yard ("Fail", well off the road).
    yard = w.add(Node("Depot"))
    z = DEPOT_Z
    yard.add(kit.box("Yard", lv.at(-205, z, -0.05), [70, 0.06, 60], "pavement"))
    yard.add(kit.building("BusHall", lv.at(-215, z + 42), 90, (22, 9, 44), "office_grey", "roof_flat"))
    yard.add(kit.box("HallSign", lv.at(-215, z + 30.8, 6.5), [12, 1.4, 0.2], "sign_blue"))
    for i, dz in enumerate((-18, -12)):
        yard.add(kit.box(f"Bay{i}", lv.at(-215, z + dz, -0.02), [16, 0.04, 3.4], "bay"))
    yard.add(kit.coach("ParkedBus", lv.at(-222, z - 18), 90, body="coach_body_red"))
    yard.add(kit.wall("FenceSouth", lv.at(-200, z - 34), 0, 90, height=2.0))
    yard.add(kit.wall("FenceWest", lv.at(-244, z), 90, 68, height=2.0))
    yard.add(kit.wall("FenceNorthEast", lv.at(-145, z + 30), 0, 40, height=2.0))
    yard.add(kit.wall("FenceSouthEast", lv.at(-145, z - 30), 0, 40, height=2.0))
    yard.add(kit.box("GateHouse", lv.at(DEPOT_GATE_X - 4, z + 11), [4, 3, 4], "house_cream"))

    # Street dressing: along the main road and the depot road, clear of stops and junctions.
    dressing = street.dress(shared_lv, "MainStreet", main, 10, main.length - 10, roads,
                            keep_clear=[main_z(z) for z in (L5_STOP1, 40, DEPOT_Z + 32, L4_STOP1, 440, L4_STOP2, STOP7,
                                                            L5_DROP)], seed=4)
    # No tree where riders walk to a bus door (the door stands about 4 m past the bus's origin).
    clear_around(dressing, [lv.at(5, z) for z in (L5_STOP1 - 4, L4_STOP1 + 4, L4_STOP2 + 4, STOP7 + 4,
                                                  L5_DROP - 4)], radius=10)
    street.dress(shared_lv, "DepotStreet", lv.lane(DEPOT_ROAD[:2], 0), 60, 150, roads, seed=5, buildings=False)

    # Parked cars on the verge ("Fail"): off both levels' lanes, away from stops and junctions.
    for i, z in enumerate((-200, -20, 270, 390, 540, 700, 800)):
        side = 5.2 if i % 2 == 0 else -5.2
        parked.add(kit.car(f"Parked{i}", lv.at(side, z), 0 if side > 0 else 180,
                      body=["car_blue", "car_white", "car_green", "car_red"][i % 4]))
    w.add(kit.bollards("DeadEnd", lv.at(0, MAIN_NORTH - 3), 0, count=5, gap=1.8))
    w.add(kit.bollards("SouthEnd", lv.at(0, MAIN_SOUTH + 3), 0, count=5, gap=1.8))
    # Shelters beside the bus door: level 4's stops place the bus on the zone (door 4.4 m ahead);
    # at level 5's the bus halts with its front just inside the zone (door about 3 m short).
    for i, z in enumerate((L5_STOP1 - 3, L4_STOP1 + 3, L4_STOP2 + 3, L5_DROP - 3)):
        w.add(kit.shelter(f"Shelter{i}", lv.at(7.5, z), 0))

    day.region3 = dict(main=main, depot=depot, roads=roads)
    return day.region3
