"""Pieces levels 6, 8, 9 and 10 build with that the main kit does not have: rounded roads, the
harbour and railway props, ducks, the level-10 road-works fence, and a few scene materials.

Region 5 is shared by levels 6 and 8, so its road network is laid out here once (REGION5) and
both level files build from it: level 6 builds the roads, both dress their own stretches keeping
clear of every road of the region.
"""
import math

from . import kit, street
from .core import Node, offset, yaw_of

# Looks these props need, added to the scene's own materials by `use_materials`.
MATERIALS = {
    "quay": {"color": [0.58, 0.57, 0.55], "pattern": "checker", "pattern_color": [0.52, 0.51, 0.5], "scale": 2},
    "container_red": {"color": [0.7, 0.2, 0.15], "pattern": "stripes", "pattern_color": [0.6, 0.16, 0.12],
                      "scale": 0.5},
    "container_blue": {"color": [0.15, 0.3, 0.6], "pattern": "stripes", "pattern_color": [0.12, 0.24, 0.5],
                       "scale": 0.5},
    "container_green": {"color": [0.2, 0.5, 0.3], "pattern": "stripes", "pattern_color": [0.16, 0.42, 0.24],
                        "scale": 0.5},
    "crane": {"color": [0.95, 0.7, 0.1]},
    "hull": {"color": [0.15, 0.18, 0.25]},
    "rail": {"color": [0.45, 0.45, 0.47]},
    "sleepers": {"color": [0.35, 0.25, 0.18], "pattern": "stripes", "pattern_color": [0.5, 0.45, 0.4], "scale": 0.7},
    "river_bank": {"color": [0.5, 0.45, 0.35]},
}


def use_materials(lv):
    """Adds this module's materials to the scene (once; the same values each time)."""
    mats = lv.day.scene.materials
    for k, v in MATERIALS.items():
        if k in mats and mats[k] != v:
            raise ValueError(f"scene material {k!r} defined twice with different values")
        mats[k] = v


# ---------------------------------------------------------------------------------------------
# Roads


def rounded(points, radius=20.0, step=30.0):
    """A polyline of (x, z) with each corner replaced by a circular arc of `radius` (one per
    corner where it is a list; shrunk where the legs are short), one point every `step`
    degrees of turn."""
    if len(points) < 3:
        return list(points)
    radii = radius if isinstance(radius, (list, tuple)) else [radius] * (len(points) - 2)
    out = [points[0]]
    for i in range(1, len(points) - 1):
        radius = radii[i - 1]
        a, b, c = points[i - 1], points[i], points[i + 1]
        d1 = (b[0] - a[0], b[1] - a[1])
        d2 = (c[0] - b[0], c[1] - b[1])
        l1, l2 = math.hypot(*d1), math.hypot(*d2)
        u1 = (d1[0] / l1, d1[1] / l1)
        u2 = (d2[0] / l2, d2[1] / l2)
        turn = math.atan2(u1[0] * u2[1] - u1[1] * u2[0], u1[0] * u2[0] + u1[1] * u2[1])
        if abs(turn) < 1e-3:
            out.append(b)
            continue
        r = min(radius, 0.45 * min(l1, l2) / math.tan(abs(turn) / 2))
        t = r * math.tan(abs(turn) / 2)
        p1 = (b[0] - u1[0] * t, b[1] - u1[1] * t)
        # The arc's centre lies on the inside of the turn, `r` from p1 across the first leg.
        side = 1 if turn > 0 else -1
        n = (-u1[1] * side, u1[0] * side)
        centre = (p1[0] + n[0] * r, p1[1] + n[1] * r)
        a0 = math.atan2(p1[1] - centre[1], p1[0] - centre[0])
        steps = max(2, int(math.ceil(math.degrees(abs(turn)) / step)))
        for k in range(steps + 1):
            ang = a0 + turn * k / steps
            out.append((centre[0] + r * math.cos(ang), centre[1] + r * math.sin(ang)))
    out.append(points[-1])
    return out


def region_points(lv, points):
    """Region points (x, z) as world points of this level's region."""
    return [(lv.x0 + x, z) for x, z in points]


# Region 5 (levels 6 and 8), region coordinates. The shared stop 9 lies on (0, 240)..(0, 360),
# built by the scene itself; these roads meet it at both ends.
REGION5 = {
    # Level 6's harbour road: north along the container yard, east along the quay, then north
    # onto the shared stretch. Level 8 starts on its last straight.
    "harbour": rounded([(-320, -300), (-320, 0), (0, 0), (0, 240)], 30),
    # Level 6's drive: the harbour road and on up the north road to its end.
    "harbour_drive": rounded([(-320, -300), (-320, 0), (0, 0), (0, 790)], 30),
    # North of the shared stop: level 6's drop-off at its end, level 8's loop and drop-off.
    "north": [(0, 360), (0, 790)],
    # Level 8's loop: east from the north road, south past the level crossing, west back to the
    # harbour road (it ends at the harbour road's kerb line).
    "loop": rounded([(4, 440), (150, 440), (150, 160), (4, 160)], 25),
    # A side road on the left of the north road, where level 8's van waits.
    "van_lane": [(-140, 400), (-4, 400)],
    # A yard road on the left of the quay, where level 6's lorry waits.
    "yard": [(-150, 140), (-150, 4)],
    # Level 8's drive: up the harbour road, through stop 9, round the loop, back through stop 9
    # and on up the north road (centre line; its lane is 2 m to the right).
    "loop_drive": rounded([(0, 30), (0, 440), (150, 440), (150, 160), (0, 160), (0, 790)], [16, 25, 25, 16]),
    # The freight line that crosses the loop's east leg (it ends at a buffer stop inside the loop).
    "rail": [(70, 300), (560, 300)],
}


def region5_roads(lv):
    """Every road of region 5 as world polylines, for street.dress's keep-clear."""
    r = REGION5
    shared = [(0, 240), (0, 360)]
    return [region_points(lv, r[k]) for k in ("harbour", "north", "loop", "van_lane", "yard", "rail")] + \
        [region_points(lv, shared)]


def distance_to(points, x, z, after=0.0):
    """How far along a polyline of (x, z) its point nearest (x, z) lies, looking only from
    `after` metres on (a road that passes a place twice)."""
    best, at, run = None, 0.0, 0.0
    for i in range(len(points) - 1):
        (x0, z0), (x1, z1) = points[i], points[i + 1]
        dx, dz = x1 - x0, z1 - z0
        seg = math.hypot(dx, dz)
        t = 0 if seg == 0 else max(0.0, min(1.0, ((x - x0) * dx + (z - z0) * dz) / (seg * seg)))
        if run + t * seg < after:
            t = min(1.0, (after - run) / seg) if seg else 0.0
            if run + seg < after:
                run += seg
                continue
        dist = math.hypot(x0 + t * dx - x, z0 + t * dz - z)
        if best is None or dist < best - 1e-9:
            best, at = dist, run + t * seg
        run += seg
    return at


# ---------------------------------------------------------------------------------------------
# Props


def fence(name, pos, yaw, width=8.6, tag=None):
    """Road works closing the road: a striped barrier across it (solid; untagged, so that
    meeting it does not fail the level), warning lamps blinking in turn and a beacon."""
    g = Node(name, pos=pos, rot=[0, yaw, 0])
    g.add(kit.box("Barrier", [0, 0, 0], [width, 1.2, 0.4], "fence_works", solid=True, tag=tag))
    pair = []
    for nm, x in (("LampA", -width / 2 + 0.3), ("LampB", width / 2 - 0.3)):
        pair.append(g.add(Node(nm, pos=[x, 1.35, 0], comps=[
            kit.shape("sphere", [0.25, 0.25, 0.25], "police_red"),
            {"type": "Light", "intensity": 1.5, "range": 6, "color": [1, 0.3, 0.1]}])))
    g.comp("light", light1=pair[0], light2=pair[1])
    beacon = g.add(Node("Beacon", pos=[0, 1.45, 0], comps=[
        kit.shape("sphere", [0.3, 0.3, 0.3], "arrow_on"),
        {"type": "Light", "intensity": 2, "range": 10, "color": [1, 0.7, 0.1]}]))
    beacon.comp("policelights", lights=True)
    g.add(kit.box("Sign", [0, 0, -0.6], [1.2, 1.0, 0.08], "arrow_board"))
    return g


def containers(name, pos, yaw, rows=2, tiers=2, colours=("container_red", "container_blue", "container_green")):
    """A stack of shipping containers (solid, "Fail"): rows side by side, tiers high, one box
    per column so that a stack is a handful of objects."""
    g = kit.obstacle(Node(name, pos=pos, rot=[0, yaw, 0]), "the containers")
    for i in range(rows):
        g.add(kit.box(f"C{i}", [i * 2.6, 0, 0], [2.44, 2.6 * tiers, 12.2], colours[i % len(colours)], solid=True,
                      tag="Fail"))
    return g


def crane(name, pos, yaw, height=24.0, reach=30.0):
    """A quay crane: two legs, the boom reaching out over the water (to the crane's right)."""
    g = kit.obstacle(Node(name, pos=pos, rot=[0, yaw, 0]), "the crane")
    for nm, z in (("LegA", -5), ("LegB", 5)):
        g.add(kit.box(nm, [0, 0, z], [1.0, height, 1.0], "crane", solid=True, tag="Fail"))
    g.add(kit.box("Boom", [reach / 2 - 6, height, 0], [reach, 1.2, 1.4], "crane"))
    g.add(kit.box("Cab", [2, height - 3, 0], [2.5, 2.5, 3], "crane"))
    return g


def boat(name, pos, yaw, length=40.0):
    """A moored ship: hull and bridge (looks only; it floats on the water volume)."""
    g = Node(name, pos=pos, rot=[0, yaw, 0])
    g.add(kit.box("Hull", [0, -1.0, 0], [9, 5, length], "hull"))
    g.add(kit.box("Bridge", [0, 4, -length * 0.35], [7, 5, 6], "house_cream"))
    g.add(kit.box("Cargo", [0, 4, length * 0.1], [7, 2.6, length * 0.45], "container_blue"))
    return g


def railway(name, a, b):
    """A railway track from a to b (world x, z): sleepers and two rails, flush with the road
    (no collider: the bus drives over it)."""
    dx, dz = b[0] - a[0], b[1] - a[1]
    length = math.hypot(dx, dz)
    yaw = yaw_of(dx, dz)
    g = Node(name, pos=[(a[0] + b[0]) / 2, 0, (a[1] + b[1]) / 2], rot=[0, yaw, 0])
    g.comps.append(kit.shape("box", [2.6, 0.04, length], "sleepers", [0, 0.03, 0]))
    for nm, x in (("RailL", -0.72), ("RailR", 0.72)):
        g.add(Node(nm, comps=[kit.shape("box", [0.08, 0.08, length], "rail", [x, 0.06, 0])]))
    return g


def water(name, pos, yaw, size, depth=2.0):
    """A body of water beside the road: its moving surface just above the ground and one wide
    "Water" volume (drag, then failure) over it."""
    w = Node(name, pos=pos, rot=[0, yaw, 0], tag="Water")
    w.comps.append(kit.shape("box", [size[0], 0.04, size[1]], "water", [0, 0.02, 0]))
    w.comps.append({"type": "Renderer", "materials": ["water"]})
    w.comps.append(kit.collider([size[0], depth, size[1]], [0, depth / 2, 0], trigger=True))
    w.comp("Animationtexture", Animationspeed=[0.04, 0.03])
    return w


def junction(name, pos, size=12.0):
    """Road surface filling the corner where two roads meet (no collider: the ground is level)."""
    return Node(name, pos=pos, comps=[kit.shape("cylinder", [size, 0.2, size], "road", [0, -0.075, 0])])


def buffer_stop(name, pos, yaw):
    """The end of a track: a striped block (solid, "Fail")."""
    return kit.obstacle(kit.box(name, pos, [3.0, 1.4, 1.0], "barrier_arm", rot=[0, yaw, 0], solid=True, tag="Fail"),
                        "the buffer stop")


def ducks(name, routes, speed=0.8, active=True):
    """A line of ducks walking prepared paths, a route each (see kit.on_paths)."""
    g = Node(name, active=active)
    for i, start, yaw, p in kit.on_paths(g, routes):
        d = g.add(kit.duck(f"D{i}", start, yaw))
        d.comps.append({"type": "WaypointFollower", "path": p, "speed": speed})
    return g



def dress_side(lv, name, lane, d0, d1, roads, side, keep_clear=(), step=45.0, seed=0):
    """Like street.dress, on one side of the road only (`side` 1: right of the lane's direction,
    -1: left): buildings, trees between them and lamps, kept clear of every road."""
    g = lv.world.add(Node(name))
    detail = lv.high_detail(g.add(Node("Detail")))
    d, i = d0, seed
    while d <= d1:
        i += 1
        if any(abs(d - k) < 14 for k in keep_clear):
            d += step
            continue
        (x, z), yaw = kit.along(lane.points, d)
        mat, (frontage, height, depth) = street.BUILDINGS[i % len(street.BUILDINGS)]
        p = offset((x, 0, z), yaw, right=side * (7.5 + depth / 2 + 2))
        if street.clear_of((p[0], p[2]), roads, math.hypot(depth, frontage) / 2 + 4):
            g.add(kit.building(f"B{i:03d}", [p[0], 0, p[2]], yaw, (depth, height, frontage), mat, front=-side))
        t = offset((x, 0, z), yaw, ahead=step / 2, right=side * 6.0)
        if i % 2 and street.clear_of((t[0], t[2]), roads, 4.5):
            detail.add(kit.tree(f"T{i:03d}", [t[0], 0, t[2]], 5.5 + (i % 3), "leaves"))
        lp = offset((x, 0, z), yaw, ahead=-step / 4, right=side * 5.2)
        if i % 2 == 0 and street.clear_of((lp[0], lp[2]), roads, 4.5):
            ly = yaw + (0 if side > 0 else 180)
            g.add(kit.lamp_post(f"L{i:03d}", [lp[0], 0, lp[2]], ly))
            lv.lights.add(kit.lamp_light(f"{name}_L{i:03d}", [lp[0], 0, lp[2]], ly))
        d += step
    return g
