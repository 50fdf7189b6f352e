"""Prefabs: the repeated things of a street, written once.

Every function builds and returns Nodes in metres (x right, y up, z forward; yaw in degrees,
positive turning +z toward +x). Nothing here knows about a particular level.
"""
import math

from . import sound
from .core import Node, offset, yaw_of

# ---------------------------------------------------------------------------------------------
# Components


def shape(kind, size, material, center=None):
    d = {"type": "Shape", "kind": kind, "size": list(size), "material": material}
    if center is not None:
        d["center"] = list(center)
    return d


def model(name, **fields):
    """A Model component: assets/models/<name>.glb drawn at the object (see tools/art/README.md)."""
    d = {"type": "Model", "model": name}
    for k, v in fields.items():
        if v is not None:
            d[k] = v
    return d


def pick(name, choices):
    """One of `choices`, always the same for the same object name (no random numbers)."""
    return choices[sum(ord(c) * (i + 1) for i, c in enumerate(name)) % len(choices)]


def collider(size, center=None, trigger=False):
    d = {"type": "BoxCollider", "size": list(size)}
    if center is not None:
        d["center"] = list(center)
    if trigger:
        d["is_trigger"] = True
    return d


def bind(target, type_, op, arg=None):
    d = {"target": target, "type": type_, "op": op}
    if arg is not None:
        d["arg"] = arg
    return d


def cue(time, target, type_, op, arg=None, sequence=False):
    d = {"time": time, "target": target, "type": type_}
    d["sequence" if sequence else "op"] = op
    if arg is not None:
        d["arg"] = arg
    return d


def staged(node, duration, cues, shot=None, window=None):
    """A staged scene on `node`; with `shot` (a hidden child, a camera) shown over `window`,
    (from, until) seconds into each play."""
    fields = dict(duration=duration, cues=sorted(cues, key=lambda c: c["time"]))
    if shot is not None:
        fields.update(shot=shot, shot_from=window[0], shot_until=window[1])
    return node.comp("StagedScene", **fields)


# ---------------------------------------------------------------------------------------------
# Simple solids


def box(name, pos, size, material, rot=None, solid=False, tag=None, active=True):
    """A box standing on `pos` (its base at pos.y); with `solid`, a collider of the same size."""
    n = Node(name, pos=pos, rot=rot, tag=tag, active=active)
    c = [0, size[1] / 2, 0]
    n.comps.append(shape("box", size, material, c))
    if solid:
        n.comps.append(collider(size, c))
    return n


def solid_shape(name, kind, pos, size, material, rot=None, center=None):
    return Node(name, pos=pos, rot=rot, comps=[shape(kind, size, material, center)])


def marker(name, pos, yaw=0.0):
    """An empty object: a place and a facing the scripts put the bus (or anything) on."""
    return Node(name, pos=pos, rot=[0, yaw, 0])


def path(name, points):
    """An object whose children are waypoints, in order."""
    p = Node(name)
    for i, q in enumerate(points):
        p.add(Node(f"P{i:02d}", pos=q))
    return p


# ---------------------------------------------------------------------------------------------
# Ground and roads


def ground(name, center, size, material="grass"):
    """A flat ground with its collider; its top is y = 0."""
    n = Node(name, pos=[center[0], -0.5, center[1]])
    n.comps.append(shape("box", [size[0], 1, size[1]], material, [0, 0, 0]))
    n.comps.append(collider([size[0], 1, size[1]]))
    return n


def road(name, points, width=8.0, sidewalk=3.0):
    """A road along a list of ground points (x, z): each stretch is its surface (the "road"
    material draws the lane markings) with its collider, and a kerb-high sidewalk on each side;
    a round joint fills each bend."""
    g = Node(name)
    for i in range(len(points) - 1):
        (x0, z0), (x1, z1) = points[i], points[i + 1]
        dx, dz = x1 - x0, z1 - z0
        length = math.hypot(dx, dz)
        yaw = yaw_of(dx, dz)
        mid = [(x0 + x1) / 2, 0, (z0 + z1) / 2]
        seg = g.add(Node(f"S{i:02d}", pos=mid, rot=[0, yaw, 0]))
        seg.comps.append(shape("box", [width, 0.2, length], "road", [0, -0.08, 0]))
        seg.comps.append(collider([width, 1, length], [0, -0.5, 0]))
        if sidewalk:
            for side, sx in (("KerbL", -1), ("KerbR", 1)):
                seg.add(Node(side, pos=[sx * (width + sidewalk) / 2, 0, 0],
                             comps=[shape("box", [sidewalk, 0.15, length], "pavement", [0, 0.075, 0])]))
    for i in range(1, len(points) - 1):
        x, z = points[i]
        j = g.add(Node(f"J{i:02d}", pos=[x, 0, z]))
        j.comps.append(shape("cylinder", [width * 1.02, 0.2, width * 1.02], "road", [0, -0.07, 0]))
        j.comps.append(collider([width, 1, width], [0, -0.5, 0]))
    return g


def along(points, distance):
    """The point `distance` metres along a polyline of (x, z), and the yaw there."""
    left = distance
    for i in range(len(points) - 1):
        (x0, z0), (x1, z1) = points[i], points[i + 1]
        seg = math.hypot(x1 - x0, z1 - z0)
        if left <= seg or i == len(points) - 2:
            t = left / seg if seg else 0
            return (x0 + (x1 - x0) * t, z0 + (z1 - z0) * t), yaw_of(x1 - x0, z1 - z0)
        left -= seg
    raise ValueError("empty polyline")


def polyline_length(points):
    return sum(math.hypot(points[i + 1][0] - points[i][0], points[i + 1][1] - points[i][1])
               for i in range(len(points) - 1))


class Lane:
    """The driving lane of a road: `right` metres to the right of its centre line.

    `at(d)` gives the point d metres along the road on that lane and the yaw there, so level
    files place stops, zones and waypoints by distance rather than by coordinates."""

    def __init__(self, points, right=2.0):
        self.points = points
        self.right = right
        self.length = polyline_length(points)

    def corners(self):
        """Distances along the lane of its polyline's inner points."""
        out, d = [], 0.0
        for i in range(1, len(self.points) - 1):
            d += math.hypot(self.points[i][0] - self.points[i - 1][0], self.points[i][1] - self.points[i - 1][1])
            out.append(d)
        return out

    def at(self, d, right=None, y=0.0):
        (x, z), yaw = along(self.points, d)
        p = offset((x, y, z), yaw, right=self.right if right is None else right)
        return [p[0], y, p[2]], yaw


# ---------------------------------------------------------------------------------------------
# Zones


def zone(name, pos, yaw, tag=None, size=(4.5, 3.0, 6.0), active=True):
    """A trigger box standing on the road (tag: the text the bus compares)."""
    n = Node(name, pos=pos, rot=[0, yaw, 0], tag=tag, active=active)
    n.comps.append(collider(size, [0, size[1] / 2, 0], trigger=True))
    return n


def start_ai_zone(pos, yaw, name="StartAI"):
    """Where the bus passing lets a held vehicle go ("StartAI"), across the road."""
    return zone(name, pos, yaw, tag="StartAI", size=(8, 3, 4))


def stop_voice_zone(pos, yaw, name="StopVoice"):
    """Where the voice asks the driver to stop at the next stop ("stopvoice"), across the road."""
    return zone(name, pos, yaw, tag="stopvoice", size=(8, 3, 3))


# Stop, drop-off and goal zones stand on the driving lane (2 m right of the centre of an 8 m road)
# but reach across the whole road, so that a bus in the other lane stops there too.
LANE_RIGHT = 2.0
ROAD_SPAN = 8.5


def road_zone(name, pos, yaw, tag, length):
    """A trigger on the lane at `pos` that spans the road, `length` metres long."""
    n = Node(name, pos=pos, rot=[0, yaw, 0], tag=tag)
    n.comps.append(collider((ROAD_SPAN, 3.0, length), [-LANE_RIGHT, 1.5, 0], trigger=True))
    return n


def stop_zone(name, pos, yaw, tag, length=6.0):
    """A stop's tagged zone; its first child is the ground marker the "Pick" step hides."""
    n = road_zone(name, pos, yaw, tag, length)
    n.add(Node("GroundMark", comps=[shape("box", [3.0, 0.02, 12.0], "stop_mark", [0, 0.04, -3.0])]))
    return n


def goal_zone(name, pos, yaw, length=8.0):
    """The "Complete" zone of a goal bay."""
    return road_zone(name, pos, yaw, "Complete", length)


def reveal(name, like, reveals):
    """A reveal zone: same place, size and centre as `like`; shows `reveals` when the bus enters."""
    box = next(c for c in like.comps if c["type"] == "BoxCollider")
    n = Node(name, pos=like.pos, rot=like.rot)
    n.comps.append(collider(box["size"], box.get("center"), trigger=True))
    m = n.add(Node("Marker", comps=[shape("box", [0.4, 0.02, 0.4], "stop_mark", [0, 0.05, 0])]))
    n.comp("Checkpoint", checkpoint=m, str=reveals)
    return n


def carrier(name, cues, duration=None, active=False, pos=None):
    """A cue carrier: an object with a staged scene that plays each time it is shown."""
    n = Node(name, pos=pos, active=active)
    staged(n, duration if duration is not None else max([c["time"] for c in cues] + [0]) + 1, cues)
    return n


def checkpoint_chain(name, lane, start, end, step=60.0, active=False):
    """A chain of glowing rings along the lane: each ring shows the next one when passed."""
    g = Node(name, active=active)
    ds = []
    d = start
    while d <= end:
        ds.append(d)
        d += step
    rings = []
    for i, d in enumerate(ds):
        p, yaw = lane.at(d)
        r = Node(f"Ring{i:02d}", pos=p, rot=[0, yaw, 0], active=(i == 0))
        r.comps.append(collider([5, 3, 2], [0, 1.5, 0], trigger=True))
        r.add(Node("Glow", comps=[shape("cylinder", [4.5, 0.05, 4.5], "ring", [0, 0.06, 0])]))
        rings.append(r)
    for r in rings:
        g.add(r)
    # The last ring shows a flag that stays: a sibling, since a passed ring removes itself.
    last = rings[-1]
    done = g.add(Node("Done", pos=last.pos, rot=last.rot, active=False,
                      comps=[shape("cone", [0.6, 1.2, 0.6], "ring", [0, 0.6, 0])]))
    for i, r in enumerate(rings):
        r.comp("Checkpoint", checkpoint=r.child("Glow"), str=rings[i + 1] if i + 1 < len(rings) else done)
    return g


def arrow_sign(name, pos, yaw, speed=0.15):
    """A roadside sign of four chevrons lighting one after another (MovingArrows)."""
    s = Node(name, pos=pos, rot=[0, yaw, 0], comps=[shape("box", [2.6, 0.8, 0.1], "arrow_board", [0, 1.6, 0])])
    s.add(box("Post", [0, 0, 0], [0.15, 1.2, 0.15], "pole"))
    fields = {}
    names = ["one", "two", "three", "Four"]
    for i, n in enumerate(names):
        x = -0.9 + 0.6 * i
        fields[n] = s.add(Node(n, pos=[x, 1.6, -0.08], comps=[shape("cone", [0.35, 0.4, 0.1], "arrow_off")], rot=[0, 0, -90]))
        fields[n + "_a"] = s.add(Node(n + "_a", pos=[x, 1.6, -0.09], active=False,
                                      comps=[shape("cone", [0.35, 0.4, 0.1], "arrow_on")], rot=[0, 0, -90]))
    s.comp("MovingArrows", speed=speed, **fields)
    return s


# ---------------------------------------------------------------------------------------------
# Street furniture


# The building models, width (street front) x height x depth.
BUILDING_MODELS = [("building_terrace", (14, 6.2, 10)), ("building_townhouse", (16, 10, 11)),
                   ("building_shops", (18, 8, 11)), ("building_office", (20, 18, 13)),
                   ("building_tower", (16, 26, 13)), ("building_row", (22, 5, 11))]


def building(name, pos, yaw, size, material, roof=None, solid=True, front=1):
    """A building on a block `size` (x by height by z, the frontage along z), its street front
    toward local x = `front` (+1 or -1): the nearest of the building models in shape, stretched
    to the block. `material` and `roof` were the box look's; the models carry their own."""
    depth, height, frontage = size
    def misfit(m):
        w, h, d = m[1]
        return abs(math.log(frontage / w)) + abs(math.log(height / h)) + abs(math.log(depth / d))
    mname, (w, h, d) = min(BUILDING_MODELS, key=misfit)
    b = Node(name, pos=pos, rot=[0, yaw, 0])
    b.comps.append(model(mname, rotation=[0, 90 * front, 0],
                         scale=[round(frontage / w, 4), round(height / h, 4), round(depth / d, 4)]))
    if solid:
        b.comps.append(collider(size, [0, size[1] / 2, 0]))
    return b


TREE_MODELS = {"leaves": [("tree_round", 6.0), ("tree_birch", 6.5)], "leaves_dark": [("tree_pine", 6.2), ("tree_round", 6.0)]}


def tree(name, pos, height=6.0, crown="leaves"):
    mname, h = pick(name, TREE_MODELS.get(crown, TREE_MODELS["leaves"]))
    k = round(height / h, 4)
    return Node(name, pos=pos, rot=[0, pick(name, [0, 70, 140, 210, 280]), 0], comps=[model(mname, scale=[k, k, k])])


def lamp_post(name, pos, yaw, height=6.0):
    """A street lamp's pole and arm (day look). Its light goes in the night-lights group:
    see lamp_light."""
    k = round(height / 6.0, 4)
    return Node(name, pos=pos, rot=[0, yaw, 0], comps=[model("lamp_post", scale=[k, k, k])])


def lamp_light(name, pos, yaw, height=6.0):
    """The lit head of a street lamp, for the DayNight night-lights group."""
    at = offset((pos[0], 0, pos[2]), yaw, right=-1.5)
    n = Node(name, pos=[at[0], height - 0.1, at[2]], rot=[90, yaw, 0])
    # The lamp post's model glows at night by itself; this is the light it throws.
    n.comps.append({"type": "Light", "intensity": 1.5, "range": 18, "color": [1, 0.9, 0.7], "spot_angle": 70})
    return n


def shelter(name, pos, yaw):
    """A bus shelter: roof, back glass, bench and the stop sign."""
    return Node(name, pos=pos, rot=[0, yaw, 0], comps=[model("shelter")])


def obstacle(node, what):
    """Names a "Fail" obstacle (or the group of them under `node`) for the failure panel: "The
    bus hit a parked car."."""
    node.comps.append({"type": "Obstacle", "what": what})
    return node


def bollards(name, pos, yaw, count=4, gap=1.6, tag="Fail"):
    """A row of striped bollards (solid, "Fail" by default) across `yaw`'s right."""
    g = Node(name, pos=pos, rot=[0, yaw, 0])
    if tag == "Fail":
        obstacle(g, "the bollards")
    for i in range(count):
        x = (i - (count - 1) / 2) * gap
        b = g.add(Node(f"B{i}", pos=[x, 0, 0], tag=tag))
        b.comps.append(shape("cylinder", [0.3, 1.0, 0.3], "bollard", [0, 0.5, 0]))
        b.comps.append(collider([0.3, 1.0, 0.3], [0, 0.5, 0]))
    return g


def wall(name, pos, yaw, length, height=1.2, tag="Fail"):
    w = box(name, pos, [length, height, 0.4], "wall", rot=[0, yaw, 0], solid=True, tag=tag)
    return obstacle(w, "a wall") if tag == "Fail" else w


# ---------------------------------------------------------------------------------------------
# People


SHIRTS = ["shirt_red", "shirt_blue", "shirt_green", "shirt_purple", "shirt_orange", "shirt_grey"]


ADULTS = [("rider_man", 1.80), ("rider_woman", 1.68), ("rider_stout", 1.75), ("rider_elder", 1.65)]
CHILDREN = [("rider_child_a", 1.30), ("rider_child_b", 1.22)]


def rider(name, height, kids, shirt, seed=0):
    """A rider's model: a child (with a school bag) or an adult of one of four builds, in its
    shirt's colour, scaled a little to the height asked for. Idle and walk come by themselves."""
    mname, h = pick(name + str(seed), CHILDREN if kids else ADULTS)
    k = round(max(0.9, min(1.1, height / h)), 4)
    return model(mname, scale=[k, k, k], paint=shirt, paint_material="shirt")


def person(name, pos, yaw=0.0, shirt="shirt_blue", skin="skin", height=1.75, active=True, bag=False):
    """A rider figure, people-sized, no collider."""
    return Node(name, pos=pos, rot=[0, yaw, 0], active=active, comps=[rider(name, height, bag, shirt)])


def seated(name, pos, yaw=0.0, shirt="shirt_blue", skin="skin"):
    """A figure sitting in a bus seat (`pos` is the seat's place on the floor)."""
    m = rider(name, 1.7, False, shirt)
    m.update(clip="sit", hold=True)
    return Node(name, pos=pos, rot=[0, yaw, 0], comps=[m])


# Riders waiting at a stop: the group the boarding riders take over from (they walk from where
# these stood, in these looks).
WAITING = "Waiting"


def crowd(name, spots, active=True, seed=0, kids=False):
    """Riders standing at given points (x, y, z, yaw)."""
    g = Node(name, active=active, tag=WAITING)
    for i, s in enumerate(spots):
        g.add(person(f"R{i}", [s[0], s[1], s[2]], s[3], SHIRTS[(i + seed) % len(SHIRTS)],
                     "skin_dark" if (i + seed) % 3 == 2 else "skin",
                     height=1.3 if kids else 1.6 + 0.05 * ((i * 7 + seed) % 5), bag=kids))
    if spots:
        g.add(sound.murmur(spots))
    return g


def on_paths(group, routes):
    """For figures walking prepared paths: each route is a list of (x, y, z), the figure starting
    on its first point. Routes with the same points after the first share one path (a queue),
    kept under group/Paths, siblings of the figures, so they stay put while the figures move.
    Yields (i, start, yaw towards the next point, path) for the caller to add figure i."""
    paths = group.add(Node("Paths"))
    shared = {}
    for i, pts in enumerate(routes):
        key = tuple(tuple(round(c, 3) for c in q) for q in pts[1:])
        if key not in shared:
            shared[key] = paths.add(path(f"Path{len(shared)}", pts[1:]))
        yield i, pts[0], yaw_of(pts[1][0] - pts[0][0], pts[1][2] - pts[0][2]), shared[key]


def walkers(name, routes, speed=1.4, active=False, seed=0, kids=False, enabled=True, animate=False, sits=False):
    """Riders walking prepared paths, a route each (see on_paths); with `sits`, each sits down at
    the end of its route (boarders, on their seats)."""
    g = Node(name, active=active)
    for i, start, yaw, p in on_paths(g, routes):
        f = g.add(person(f"R{i}", start, yaw, SHIRTS[(i + seed) % len(SHIRTS)],
                         "skin_dark" if (i + seed) % 3 == 1 else "skin",
                         height=1.3 if kids else 1.62 + 0.04 * ((i * 5 + seed) % 4), bag=kids))
        if sits:
            f.comps[0]["sits"] = True
        fol = {"type": "WaypointFollower", "path": p, "speed": speed + 0.1 * (i % 3)}
        if not enabled:
            fol["enabled"] = False
        f.comps.append(fol)
        if animate:
            an = {"type": "Animator", "parameters": {"walk": "bool"}}
            if not enabled:
                an["enabled"] = False
            f.comps.append(an)
    return g


# Below the driving camera: a staged camera is the view only while a script has the driving
# camera off, however early its group is shown (a stop carrier shows at the stop's first moment).
# The door camera is above it, while a door scene films a boarding or a drop-off; stories above all.
STAGED = -1
DOOR_SHOT = 1


def camera(name, pos, look_at=None, yaw=0.0, pitch=10.0, priority=STAGED, fov=50, active=True):
    """A staged camera; with look_at (x, y, z) it faces that point. Story shots pass a priority
    above the driving camera's 0."""
    if look_at is not None:
        dx, dy, dz = look_at[0] - pos[0], look_at[1] - pos[1], look_at[2] - pos[2]
        yaw = yaw_of(dx, dz)
        pitch = -math.degrees(math.atan2(dy, math.hypot(dx, dz)))
    c = Node(name, pos=pos, rot=[pitch, yaw, 0], active=active)
    comp = {"type": "Camera", "field_of_view": fov}
    if priority:
        comp["priority"] = priority
    c.comps.append(comp)
    return c


# ---------------------------------------------------------------------------------------------
# Vehicles

# Where a bus's door is, in the bus's own frame (the kerb side is +x).
BUS_DOOR = (1.45, 0.0, 4.4)
BUS_LENGTH = 11.0
BUS_FLOOR = 0.35


def door_camera(name="DoorCamera"):
    """The bus's door and the pavement ahead of it, seen from the kerb behind the door, where no
    shelter stands (a child of the bus; hidden until a door scene shows it)."""
    d = BUS_DOOR
    return camera(name, [d[0] + 2.0, 2.3, d[2] - 6.5], look_at=[d[0] + 0.9, 1.1, d[2] + 2.0],
                  priority=DOOR_SHOT, fov=55, active=False)


def door_point(marker_pos, yaw, out=0.0, along=0.0, y=0.0):
    """The kerb-side door of a bus whose origin stands on marker_pos facing yaw; `out` metres
    further out to the kerb, `along` metres forward, at height y."""
    return list(offset(marker_pos, yaw, ahead=BUS_DOOR[2] + along, right=BUS_DOOR[0] + out, up=y))


# The bus model's back bench (its seat_24 to seat_28 markers), free of the seated groups: where
# boarders sit, the window places first.
BACK_BENCH = [0.94, -0.94, 0.47, -0.47, 0.0]
BACK_BENCH_Z = -4.7


def boarding_routes(marker_pos, yaw, count, from_side=3.5, inside=True):
    """Paths for riders queueing from the kerb to the door of a bus on the marker (and in, down
    the aisle to a place on the back bench, the last step forward so that they sit facing it)."""
    kerb = door_point(marker_pos, yaw, out=1.0, along=0.0)
    door = door_point(marker_pos, yaw, out=0.0)

    def inner(ahead, right, up=0.4):
        return list(offset(marker_pos, yaw, ahead=ahead, right=right, up=up))

    def tail(i):
        if not inside:
            return [kerb, door]
        x = BACK_BENCH[i % len(BACK_BENCH)]
        return [kerb, door, inner(BUS_DOOR[2] - 0.5, 0.3), inner(BACK_BENCH_Z + 1.2, 0.0),
                inner(BACK_BENCH_Z - 0.25, x, 0.35), inner(BACK_BENCH_Z, x, 0.35)]

    return [[door_point(marker_pos, yaw, out=from_side + 0.5 * (i % 2), along=-1.5 - 1.2 * i)] + tail(i)
            for i in range(count)]


def leaving_routes(marker_pos, yaw, count, to_side=4.5):
    """Paths for riders getting off the bus on the marker: each starts standing in the aisle behind
    the door, walks up it, steps down through the door and away along the kerb. The first point,
    the step into the aisle, is each rider's own: the game moves it level with the seat of the
    rider who stands up to leave (and starts the walker on that seat)."""
    def inner(ahead, right):
        return list(offset(marker_pos, yaw, ahead=ahead, right=right, up=BUS_FLOOR))

    tail = [inner(BUS_DOOR[2] - 0.5, 0.0), inner(BUS_DOOR[2], BUS_DOOR[0] - 0.7),
            door_point(marker_pos, yaw, out=0.15), door_point(marker_pos, yaw, out=1.5),
            door_point(marker_pos, yaw, out=to_side, along=6.0)]
    aisle = [inner(BUS_DOOR[2] - 1.1 - 0.7 * i, 0.0) for i in range(count)]
    return [[a, a] + tail for a in aisle]


def car(name, pos, yaw, body="car_red", tag="Fail", length=4.2, width=1.8, solid=True, active=True):
    """A car: body, cabin and four wheels; solid and "Fail" unless told otherwise."""
    c = Node(name, pos=pos, rot=[0, yaw, 0], tag=tag, active=active)
    if body == "police":
        c.comps.append(model("car_police"))
    else:
        c.comps.append(model(pick(name, ["car_hatch", "car_sedan", "car_estate"]), paint=body))
    if tag == "Fail":
        obstacle(c, "a police car" if body == "police" else "a parked car")
    if solid:
        c.comps.append(collider([width, 1.4, length], [0, 0.8, 0]))
    return c


def held_vehicle(name, pos, yaw, route, hold_at, body="van_white", speed=7.0, bus=False):
    """A scripted vehicle held by a "StopAI" marker: follower (driving from the start, so it
    rolls to its hold marker and waits), a StopAI behaviour listing its own tyres, a sensor
    ahead of it, and a solid "Fail" body on a child. Returns (vehicle, hold marker, path).

    `route` is the list of (x, y, z) points it drives after `pos`; `hold_at` is the point where
    it waits for the release."""
    v = Node(name, pos=pos, rot=[0, yaw, 0])
    length = 11.0 if bus else 5.0
    width = 2.5 if bus else 2.0
    height = 3.0 if bus else 2.2
    shell = obstacle(v.add(Node("Shell", tag="Fail")), "another bus" if bus else "a van")
    shell.comps.append(collider([width, height - 0.5, length], [0, 0.5 + (height - 0.5) / 2, 0]))
    tyres = []
    for i, (x, z) in enumerate(((-1, 1), (1, 1), (-1, -1), (1, -1))):
        # Its local y lies along the axle; the spinner turns it, and the model's wheel with it.
        t = v.add(Node(f"Tyre{i}", pos=[x * (width / 2 - 0.1), 0.45, z * length * 0.33], rot=[0, 0, 90]))
        t.comps.append({"type": "TyreSpinner", "speed": [0, 360, 0], "enabled": False})
        tyres.append(t)
    v.comps.append(model("bus_coach" if bus else "van", paint=body,
                         follow_nodes=["wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"], follow=tyres))
    v.add(sound.vehicle_engine(bus))
    pth = path(name + "Path", route)
    v.comps.append({"type": "WaypointFollower", "path": pth, "speed": speed})
    # The sensor: the vehicle stands while the bus is in front of it.
    v.comps.append(collider([width, 2.0, 8.0], [0, 1.0, length / 2 + 4.0], trigger=True))
    v.comps.append({"type": "StopAI", "bus_go3_1_tyre": tyres})
    hold = zone(name + "Hold", hold_at, yaw, tag="StopAI", size=(2.0, 2.0, 1.0))
    return v, hold, pth, tyres


def coach(name, pos, yaw, body="coach_body", active=True):
    """A coach that only stands or is moved (no physics), in the colour `body`."""
    return Node(name, pos=pos, rot=[0, yaw, 0], active=active, comps=[model("bus_coach", paint=body)])


def door_leaf(name="Door", pos=BUS_DOOR, kind="int"):
    """The bus door: an animator whose "door" parameter swings its two leaves open (1) and shut
    (2), by the angles of the bus model's door leaves, which follow them."""
    d = Node(name, pos=list(pos))
    d.add(Node("Leaf", pos=[0, 0.5, 0]))
    d.add(Node("Leaf2", pos=[0, 0.5, 0]))
    d.comps.append({"type": "Animator", "parameters": {"door": kind}, "poses": [
        {"parameter": "door", "value": 1, "target": "Leaf", "rotation": [0, -85, 0], "duration": 0.8},
        {"parameter": "door", "value": 1, "target": "Leaf2", "rotation": [0, 85, 0], "duration": 0.8},
        {"parameter": "door", "value": 2, "target": "Leaf", "rotation": [0, 0, 0], "duration": 0.8},
        {"parameter": "door", "value": 2, "target": "Leaf2", "rotation": [0, 0, 0], "duration": 0.8},
    ]})
    return d


def barrier_gate(name, pos, yaw, road_width=8.0, zone_length=24.0):
    """A striped boom across the road and its long "barier" zone. The boom has no collider;
    the gate's animator (on the zone's child) lifts it on "move" = 1 and lowers it on 2."""
    z = zone(name, pos, yaw, tag="barier", size=(road_width, 3.0, zone_length))
    gate = z.add(Node("Gate", pos=[road_width / 2 + 0.5, 0, 0]))
    gate.add(box("Post", [0, 0, 0], [0.4, 1.1, 0.4], "pole"))
    pivot = gate.add(Node("Pivot", pos=[0, 1.0, 0]))
    pivot.add(Node("Boom", pos=[-road_width / 2, 0, 0], comps=[shape("box", [road_width, 0.15, 0.15], "barrier_arm")]))
    gate.comps.append({"type": "Animator", "parameters": {"move": "int"}, "enabled": False, "poses": [
        {"parameter": "move", "value": 1, "target": "Pivot", "rotation": [0, 0, -80], "duration": 1.2},
        {"parameter": "move", "value": 2, "target": "Pivot", "rotation": [0, 0, 0], "duration": 1.2},
    ]})
    return z


def confetti(name, pos, active=False):
    """A goal's celebration: a burst of coloured pieces and a sound."""
    g = Node(name, pos=pos, active=active)
    mats = ["confetti_a", "confetti_b", "confetti_c"]
    for i in range(6):
        a = i * 60.0
        r = 2.0 + (i % 3)
        x, zz = r * math.sin(math.radians(a)), r * math.cos(math.radians(a))
        g.add(Node(f"C{i:02d}", pos=[x, 4.0 + (i % 4), zz], rot=[i * 17, i * 29, 0],
                   comps=[shape("box", [0.6, 0.05, 0.4], mats[i % 3])]))
    g.add(Node("Burst", pos=[0, 6, 0], comps=[shape("sphere", [1.2, 1.2, 1.2], "confetti_c"),
                                             {"type": "Light", "intensity": 3, "range": 20, "color": [1, 0.9, 0.5]}]))
    g.comps.append({"type": "AudioSource", "clip": "celebration", "play_on_enable": True})
    return g


def police_car(name, pos, yaw, tag="Fail"):
    """A parked police car whose roof bar flashes blue and red (PoliceLight)."""
    c = car(name, pos, yaw, body="police", tag=tag)
    bar = c.add(Node("LightBar", pos=[0, 1.75, -0.2]))
    sides = []
    for nm, x, col in (("Blue", -0.4, [0.2, 0.4, 1]), ("Red", 0.4, [1, 0.2, 0.2])):
        sides.append(bar.add(Node(nm, pos=[x, 0, 0], comps=[
            {"type": "Light", "intensity": 2, "range": 12, "color": col}])))
    # The model's lamps glow while the flasher has their lights on.
    c.comps[0].update(lamp_nodes=["light_blue", "light_red"], lamps=sides)
    c.comp("PoliceLight", light_1=sides[0], light_2=sides[1], speed=0.1, off=0.05)
    return c


def road_works(name, pos, yaw, length=8.0):
    """Road works on the verge: a striped fence, a pulsing beacon (policelights) and a pair of
    lamps that blink in turn (light). Solid and "Fail"."""
    g = obstacle(Node(name, pos=pos, rot=[0, yaw, 0]), "the road works")
    g.add(box("Fence", [0, 0, 0], [0.3, 1.1, length], "fence_works", solid=True, tag="Fail"))
    beacon = g.add(Node("Beacon", pos=[0, 1.3, length / 2], comps=[
        shape("sphere", [0.3, 0.3, 0.3], "arrow_on"), {"type": "Light", "intensity": 2, "range": 10,
                                                       "color": [1, 0.7, 0.1]}]))
    beacon.comp("policelights", lights=True)
    pair = []
    for nm, z in (("LampA", -length / 2), ("LampB", 0)):
        pair.append(g.add(Node(nm, pos=[0, 1.25, z], comps=[
            shape("sphere", [0.2, 0.2, 0.2], "police_red"), {"type": "Light", "intensity": 1.5, "range": 6,
                                                             "color": [1, 0.3, 0.1]}])))
    g.comp("light", light1=pair[0], light2=pair[1])
    return g


def zebra(name, pos, yaw, width=8.0, depth=4.0):
    """A zebra crossing painted across the road (no collider)."""
    return Node(name, pos=pos, rot=[0, yaw, 0], comps=[shape("box", [width, 0.02, depth], "zebra", [0, 0.03, 0])])


def billboard(name, pos, yaw):
    """An advertising board whose picture scrolls (ScrollUV on its renderer)."""
    b = Node(name, pos=pos, rot=[0, yaw, 0])
    b.add(box("Legs", [0, 0, 0], [4.2, 2.5, 0.2], "pole"))
    face = b.add(Node("Face", pos=[0, 2.5, 0], comps=[shape("box", [6, 3, 0.25], "billboard", [0, 1.5, 0]),
                                                     {"type": "Renderer", "materials": ["billboard"]}]))
    face.comp("ScrollUV", scrollSpeed_X=0.1, scrollSpeed_Y=0)
    return b


def pond(name, pos, size):
    """Still water in a park: its surface moves (Animationtexture). Not a "Water" zone."""
    p = Node(name, pos=pos)
    p.comps.append(shape("box", [size[0], 0.05, size[1]], "water", [0, 0.03, 0]))
    p.comps.append({"type": "Renderer", "materials": ["water"]})
    p.comp("Animationtexture", Animationspeed=[0.05, 0.02])
    return p


def water(name, pos, yaw, size, depth=2.0):
    """A body of water: its moving surface and one wide "Water" volume (drag, then failure)."""
    w = Node(name, pos=pos, rot=[0, yaw, 0], tag="Water")
    w.comps.append(shape("box", [size[0], 0.1, size[1]], "water", [0, -0.3, 0]))
    w.comps.append({"type": "Renderer", "materials": ["water"]})
    w.comps.append(collider([size[0], depth, size[1]], [0, depth / 2 - 0.4, 0], trigger=True))
    w.comp("Animationtexture", Animationspeed=[0.04, 0.03])
    return w


def duck(name, pos, yaw=0.0):
    """A duck, about 40 cm long: body and head."""
    d = Node(name, pos=pos, rot=[0, yaw, 0], comps=[shape("sphere", [0.3, 0.22, 0.4], "duck", [0, 0.15, 0])])
    d.add(Node("Head", pos=[0, 0.32, 0.15], comps=[shape("sphere", [0.14, 0.14, 0.14], "duck")]))
    return d
