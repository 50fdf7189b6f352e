"""Scenery kept off the routes: the ground plan (x, z) of a shape and whether it meets a route's
road. A hill or a building standing on a level's route is a wall of green or grey in the driving
camera, so the generator refuses one."""
import math

# A shape closer than this to the route's line (the lane the autopilot drives) stands on the road.
ROAD_CLEARANCE = 5.0


def _world(node):
    """The node's ground position (x, z) and yaw in the scene, parents included."""
    chain = []
    n = node
    while n is not None and not getattr(n, "is_root", False):
        chain.append(n)
        n = n.parent
    x = z = yaw = 0.0
    for n in reversed(chain):
        px, pz = (n.pos[0], n.pos[2]) if n.pos else (0.0, 0.0)
        r = math.radians(yaw)
        x += px * math.cos(r) + pz * math.sin(r)
        z += -px * math.sin(r) + pz * math.cos(r)
        yaw += n.rot[1] if n.rot else 0.0
    return x, z, yaw


def footprints(node):
    """The ground plans of the node's own shapes: ("circle", x, z, r) or ("box", x, z, yaw, hx, hz)."""
    out = []
    x, z, yaw = _world(node)
    r = math.radians(yaw)
    for c in node.comps:
        if c.get("type") != "Shape":
            continue
        size = c["size"]
        cx, _, cz = c.get("center", [0, 0, 0])
        wx, wz = x + cx * math.cos(r) + cz * math.sin(r), z - cx * math.sin(r) + cz * math.cos(r)
        if c["kind"] in ("cone", "cylinder", "sphere", "capsule"):
            out.append(("circle", wx, wz, max(size[0], size[2]) / 2))
        elif c["kind"] == "box":
            out.append(("box", wx, wz, yaw, size[0] / 2, size[2] / 2))
    return out


def _segment_point(ax, az, bx, bz, px, pz):
    dx, dz = bx - ax, bz - az
    L = dx * dx + dz * dz
    t = 0.0 if L == 0 else max(0.0, min(1.0, ((px - ax) * dx + (pz - az) * dz) / L))
    return math.hypot(ax + t * dx - px, az + t * dz - pz)


def _segments_cross(a, b, c, d):
    def side(p, q, r):
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
    return side(a, b, c) * side(a, b, d) < 0 and side(c, d, a) * side(c, d, b) < 0


def distance(fp, a, b):
    """Metres from a footprint to the segment a-b (x, z); 0 or less when they meet."""
    if fp[0] == "circle":
        _, x, z, r = fp
        return _segment_point(a[0], a[1], b[0], b[1], x, z) - r
    _, x, z, yaw, hx, hz = fp
    r = math.radians(yaw)

    def local(p):  # into the box's frame
        dx, dz = p[0] - x, p[1] - z
        return dx * math.cos(r) - dz * math.sin(r), dx * math.sin(r) + dz * math.cos(r)
    la, lb = local(a), local(b)
    corners = [(-hx, -hz), (hx, -hz), (hx, hz), (-hx, hz)]
    inside = [abs(p[0]) <= hx and abs(p[1]) <= hz for p in (la, lb)]
    if any(inside) or any(_segments_cross(la, lb, corners[i], corners[(i + 1) % 4]) for i in range(4)):
        return 0.0
    d = min(_segment_point(la[0], la[1], lb[0], lb[1], cx, cz) for cx, cz in corners)
    for p in (la, lb):
        d = min(d, math.hypot(max(abs(p[0]) - hx, 0), max(abs(p[1]) - hz, 0)))
    return d


def on_route(shapes, route, clearance=ROAD_CLEARANCE):
    """(node, metres into the road) for each scenery node whose shapes come within `clearance` of
    the route, a list of (x, z) points."""
    hits = []
    for node in shapes:
        worst = None
        for fp in footprints(node):
            for a, b in zip(route, route[1:]):
                d = distance(fp, a, b)
                if d < clearance and (worst is None or d < worst):
                    worst = d
        if worst is not None:
            hits.append((node, clearance - worst))
    return hits
