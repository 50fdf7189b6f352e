"""Vehicles: the buses of the shop (the player's city bus first), cars, the police car, a van.

All in the game's frame (see kit.py): front +z, kerb side (doors) +x, driver at -x.
"""
import math

import bmesh
from mathutils import Matrix, Vector

from kit import Mesh, define, empty, game_rotation, key_rotation, material, pixel_text, shell

FPS = 30


def _game(v):
    # Blender (X, Y, Z) -> game (X, Z, -Y)
    return Vector((v[0], v[2], -v[1]))


# ---------------------------------------------------------------------------------------------
# Wheels


def wheel_mesh(radius, width, side, rim_radius=None, segments=12):
    """A tyre with its rim, centred on the origin, rolling about x; the rim faces `side` (+1: +x)."""
    m = Mesh()
    h = width / 2
    ri = rim_radius or radius * 0.62
    m.lathe([(ri, -h), (radius * 0.94, -h), (radius, -h + 0.04), (radius, h - 0.04), (radius * 0.94, h), (ri, h)],
            "tyre", axis="x", segments=segments, caps=(True, False), phase=math.pi / segments)
    hub = ri * 0.35
    m.lathe([(ri, h), (ri, h - 0.05), (ri * 0.8, h - 0.04), (hub, h - 0.02), (hub, h + 0.01)], "rim", axis="x",
            segments=segments, caps=(False, True), phase=math.pi / segments)
    if side < 0:
        m.transform(Matrix.Scale(-1, 4, (1, 0, 0)))
        bmesh.ops.reverse_faces(m.bm, faces=m.bm.faces)
    return m


def add_wheels(root, axles, radius, width, track, steer_front=True, rim_radius=None):
    """axles: list of (name suffix letter, z); the first is the steering axle. Makes
    steer_f* -> wheel_f* for the front and wheel_** for the others."""
    for k, (letter, z) in enumerate(axles):
        for side, sfx in ((-1, "l"), (1, "r")):
            at = (side * track / 2, radius, z)
            if k == 0 and steer_front:
                pivot = empty(f"steer_{letter}{sfx}", root, at)
                wheel_mesh(radius, width, side, rim_radius).to_object(f"wheel_{letter}{sfx}", pivot)
            else:
                wheel_mesh(radius, width, side, rim_radius).to_object(f"wheel_{letter}{sfx}", root, at)


# ---------------------------------------------------------------------------------------------
# Lamps, mirrors, displays


def lamp(root, name, centre, size, mat, facing):
    """A lamp lens: a shallow box whose lit face points `facing` (+z front, -z rear, +-x sides)."""
    m = Mesh()
    sx, sy, sz = size
    faces = {"Z": "xXyYZ", "z": "xXyYz", "X": "yYzZX", "x": "yYzZx"}[facing]
    m.cbox((0, 0, 0), (sx, sy, sz), mat, faces=faces)
    return m.to_object(name, root, centre)


def lens_group(root, name, parts, mat):
    """One node holding several lenses of one lamp (an indicator's front, side and rear)."""
    m = Mesh()
    first = parts[0][0]
    for centre, size, facing in parts:
        faces = {"Z": "xXyYZ", "z": "xXyYz", "X": "yYzZX", "x": "yYzZx"}[facing]
        m.cbox(tuple(c - f for c, f in zip(centre, first)), size, mat, faces=faces)
    return m.to_object(name, root, first)


def mirror(root, side, base, head, size=(0.24, 0.42)):
    """A mirror on an arm from `base` (game point, the node's origin) out to the top of its head
    at `head`; the glass faces backward (-z)."""
    bx, by, bz = base
    hx, hy, hz = head[0] - bx, head[1] - by, head[2] - bz
    w, h = size
    m = Mesh()
    m.rod((0, 0, 0), (hx, 0, hz), 0.025, "trim")
    m.rod((hx, 0, hz), (hx, hy, hz), 0.025, "trim")
    m.box((hx - w / 2 - 0.02, hy - h - 0.02, hz - 0.04), (hx + w / 2 + 0.02, hy, hz + 0.05), "trim",
          faces="xXyYZ")
    ob = m.to_object(f"mirror_{side}", root, base)
    g = Mesh(uv=True)
    x0, x1 = hx - w / 2, hx + w / 2
    y0, y1 = hy - h, hy
    z = hz - 0.045
    # facing -z: counter-clockwise seen from behind
    g.quad((x0, y0, z), (x0, y1, z), (x1, y1, z), (x1, y0, z), "mirror", uvs=[(0, 0), (0, 1), (1, 1), (1, 0)])
    g.to_object(f"mirror_glass_{side}", ob)
    return ob


def display(root, name, text, origin, right, up, normal, pixel):
    m = Mesh()
    pixel_text(m, text, (0, 0, 0), right, up, normal, pixel, "display")
    return m.to_object(name, root, origin)


# ---------------------------------------------------------------------------------------------
# Buses


def bus_body(p):
    """The shell of a bus: a box rounded at the front, rear and roof, made hollow, with the
    openings for windows, doors and wheel arches cut through it, painted in bands."""
    L, W, H, y0 = p["length"], p["width"], p["height"], p["bottom"]
    hl, hw = L / 2, W / 2
    m = Mesh()
    for mat in ("paint", "paint_2", "trim", "interior"):
        m.mat(mat)
    m.box((-hw, y0, -hl), (hw, H, hl), "paint")
    m.weld()
    bm = m.bm
    bm.edges.ensure_lookup_table()

    def edges(test):
        out = []
        for e in bm.edges:
            a, b = e.verts[0].co, e.verts[1].co
            if test(a, b):
                out.append(e)
        return out

    vertical_front = edges(lambda a, b: abs(a.z - b.z) < 1e-6 and a.z > 0 and abs(a.x - b.x) < 1e-6)
    vertical_rear = edges(lambda a, b: abs(a.z - b.z) < 1e-6 and a.z < 0 and abs(a.x - b.x) < 1e-6)
    bmesh.ops.bevel(bm, geom=vertical_front, offset=p["bevel_front"], segments=3, profile=0.5, affect="EDGES",
                    clamp_overlap=True)
    bmesh.ops.bevel(bm, geom=vertical_rear, offset=p["bevel_rear"], segments=2, profile=0.5, affect="EDGES",
                    clamp_overlap=True)
    top = edges(lambda a, b: a.y > H - 1e-4 and b.y > H - 1e-4)
    bmesh.ops.bevel(bm, geom=top, offset=p["bevel_top"], segments=2, profile=0.5, affect="EDGES",
                    clamp_overlap=True)
    for y in p["cuts"]:
        geom = list(bm.verts) + list(bm.edges) + list(bm.faces)
        bmesh.ops.bisect_plane(bm, geom=geom, plane_co=(0, y, 0), plane_no=(0, 1, 0))
    ob = m.to_object("body", p["root"], smooth_angle=40)
    cut = Mesh()
    cut.mats = list(m.mats)
    for lo, hi in p["openings"]:
        cut.box(lo, hi, "trim")
    for z, r in p["arches"]:
        cut.cylinder((0, p["wheel_radius"], z), r, W + 0.6, "trim", axis="x", segments=16, smooth=False)
    shell(ob, cutters=[cut], solidify=p["thickness"], inner_offset=3)
    bands = p["bands"]
    floor_y = y0 + p["thickness"]
    me = ob.data
    names = [mt.name for mt in me.materials]

    def rule(f):
        c, n = _game(f.center), _game(f.normal)
        if f.material_index == 3:
            # the solidify's inner side
            return "floor" if n.y > 0.7 and c.y < floor_y + 0.05 else "interior"
        if names[f.material_index] == "trim":
            return "trim"  # the cutters' faces: window and door reveals, arches
        if n.y < -0.7 and c.y < y0 + 0.01:
            return "trim"
        for lo, hi, mat in bands:
            if lo <= c.y < hi:
                return mat
        return "paint"

    chosen = [rule(f) for f in me.polygons]
    order = sorted(set(chosen))
    me.materials.clear()
    for n in order:
        me.materials.append(material(n))
    for f, n in zip(me.polygons, chosen):
        f.material_index = order.index(n)
    for f in me.polygons:
        f.use_smooth = True
    return ob


def door_leaf(root, name, hinge, width, height, sign, glass="glass"):
    """A door leaf hinged at `hinge` (game point at its foot), reaching `width` toward +z
    (sign +1) or -z (sign -1): framed glass, seen from both sides."""
    m = Mesh()
    t = 0.025
    f = 0.05
    z0, z1 = (0.015, width - 0.005) if sign > 0 else (-width + 0.005, -0.015)
    m.box((-t, 0, z0), (t, f, z1), "trim")
    m.box((-t, height - f, z0), (t, height, z1), "trim")
    m.box((-t, f, z0), (t, height - f, z0 + f), "trim", faces="xXzZ")
    m.box((-t, f, z1 - f), (t, height - f, z1), "trim", faces="xXzZ")
    m.box((-t, 0.95, z0 + f), (t, 1.02, z1 - f), "trim", faces="xXyY")
    gx = 0.005
    for x, facing in ((gx, 1), (-gx, -1)):
        a, b = (x, f, z0 + f), (x, height - f, z0 + f)
        c, d = (x, height - f, z1 - f), (x, f, z1 - f)
        if facing > 0:
            m.quad(a, b, c, d, glass)
        else:
            m.quad(d, c, b, a, glass)
    return m.to_object(name, root, hinge)


def seat_pair(m, x0, x1, y, zm, mat="seat"):
    """A row of seats across x0..x1 for riders whose marker is at floor height y, z = zm."""
    m.box((x0, y + 0.38, zm - 0.47), (x1, y + 0.46, zm - 0.03), mat, faces="xXYzZ")
    m.box((x0, y + 0.46, zm - 0.55), (x1, y + 1.08, zm - 0.47), mat)
    xm = (x0 + x1) / 2
    m.box((xm - 0.03, y, zm - 0.32), (xm + 0.03, y + 0.38, zm - 0.22), "metal", faces="xXzZ")


def city_bus():
    L, W, H = 11.0, 2.5, 3.2
    hl, hw = L / 2, W / 2
    y0, t = 0.30, 0.05
    floor = y0 + t
    define("paint", (0.93, 0.93, 0.91), 0.1, 0.4)
    define("paint_2", (0.02, 0.40, 0.72), 0.1, 0.4)
    root = empty("bus_city")
    wz_f, wz_r, wr = 3.4, -3.6, 0.5
    openings = [
        # windscreen, rear window
        ((-1.04, 1.05, hl - 0.3), (1.04, 2.72, hl + 0.3)),
        ((-0.92, 1.92, -hl - 0.3), (0.92, 2.74, -hl + 0.3)),
        # doors, kerb side
        ((hw - 0.1, floor - 0.02, 4.0), (hw + 0.3, 2.74, 5.0)),
        ((hw - 0.1, floor - 0.02, -1.1), (hw + 0.3, 2.74, 0.1)),
        # driver's window
        ((-hw - 0.3, 1.22, 3.95), (-hw + 0.1, 2.74, 5.25)),
    ]
    panes = []
    # kerb side panes between the doors and behind the middle door
    for a, b in ((0.25, 3.85), (-5.15, -1.25)):
        n = 3
        step = (b - a) / n
        for i in range(n):
            panes.append((1, a + i * step + 0.06, a + (i + 1) * step - 0.06))
    # driver side panes behind the cab
    a, b = -5.15, 3.8
    n = 7
    step = (b - a) / n
    for i in range(n):
        panes.append((-1, a + i * step + 0.06, a + (i + 1) * step - 0.06))
    for side, za, zb in panes:
        x0, x1 = (hw - 0.1, hw + 0.3) if side > 0 else (-hw - 0.3, -hw + 0.1)
        openings.append(((x0, 1.22, za), (x1, 2.74, zb)))
    body = bus_body(dict(
        root=root, length=L, width=W, height=H, bottom=y0, thickness=t, wheel_radius=wr,
        bevel_front=0.2, bevel_rear=0.15, bevel_top=0.16,
        cuts=[0.62, 1.08, 1.18, 2.84],
        bands=[(0.0, 0.62, "paint_2"), (1.08, 1.18, "paint_2"), (1.18, 2.84, "trim")],
        openings=openings, arches=[(wz_f, 0.6), (wz_r, 0.6)]))

    # glazing: a pane just inside each opening's outer face
    g = Mesh()
    e = 0.012
    g.quad((1.04, 1.05, hl - e), (1.04, 2.72, hl - e), (-1.04, 2.72, hl - e), (-1.04, 1.05, hl - e), "glass")
    g.quad((-0.92, 1.92, -hl + e), (-0.92, 2.74, -hl + e), (0.92, 2.74, -hl + e), (0.92, 1.92, -hl + e), "glass")
    for side, za, zb in panes + [(-1, 3.95, 5.25)]:
        x = side * (hw - e)
        ya = 1.22
        if side > 0:
            g.quad((x, ya, za), (x, 2.74, za), (x, 2.74, zb), (x, ya, zb), "glass")
        else:
            g.quad((x, ya, zb), (x, 2.74, zb), (x, 2.74, za), (x, ya, za), "glass")
    g.to_object("glazing", root)

    # bumpers, grille, display panels, front badge: part of the body's look
    trim = Mesh()
    trim.box((-hw + 0.04, y0, hl - 0.02), (hw - 0.04, 0.56, hl + 0.1), "trim", faces="xXYzZ")
    trim.box((-hw + 0.04, y0, -hl - 0.1), (hw - 0.04, 0.56, -hl + 0.02), "trim", faces="xXYzZ")
    trim.box((-0.85, 0.66, -hl - 0.02), (0.6, 1.3, -hl + 0.01), "trim", faces="xXyYz")
    trim.box((-0.92, 2.78, hl - 0.01), (0.92, 3.02, hl + 0.015), "trim", faces="xXyYZ")
    trim.box((hw - 0.01, 2.8, 3.05), (hw + 0.015, 3.0, 3.9), "trim", faces="yYzZX")
    trim.box((-0.45, 2.8, -hl - 0.015), (0.45, 3.0, -hl + 0.01), "trim", faces="xXyYz")
    trim.to_object("trim", root)

    # lamps
    lamp(root, "lamp_head_l", (-0.86, 0.74, hl + 0.01), (0.34, 0.16, 0.03), "lamp_head", "Z")
    lamp(root, "lamp_head_r", (0.86, 0.74, hl + 0.01), (0.34, 0.16, 0.03), "lamp_head", "Z")
    lamp(root, "lamp_tail_l", (-0.98, 1.12, -hl - 0.01), (0.26, 0.16, 0.03), "lamp_tail", "z")
    lamp(root, "lamp_tail_r", (0.98, 1.12, -hl - 0.01), (0.26, 0.16, 0.03), "lamp_tail", "z")
    lamp(root, "lamp_brake_l", (-0.98, 0.9, -hl - 0.01), (0.26, 0.16, 0.03), "lamp_brake", "z")
    lamp(root, "lamp_brake_r", (0.98, 0.9, -hl - 0.01), (0.26, 0.16, 0.03), "lamp_brake", "z")
    lamp(root, "lamp_reverse", (0.75, 0.72, -hl - 0.01), (0.14, 0.1, 0.03), "lamp_reverse", "z")
    for side, sfx in ((-1, "l"), (1, "r")):
        lens_group(root, f"indicator_{sfx}", [
            ((side * 0.9, 0.93, hl + 0.01), (0.22, 0.1, 0.03), "Z"),
            ((side * (hw + 0.01), 1.0, 5.2), (0.03, 0.08, 0.16), "X" if side > 0 else "x"),
            ((side * 0.98, 1.34, -hl - 0.01), (0.26, 0.16, 0.03), "z"),
        ], "lamp_indicator")

    # destination displays: the route and where it goes, front; the route on the side and rear
    px = 0.026
    text = "12 CENTRE"
    width = len(text) * 6 * px - px
    display(root, "display_front", text, (width / 2, 2.99, hl + 0.016), (-1, 0, 0), (0, 1, 0), (0, 0, 1), px)
    display(root, "display_side", "12 CENTRE", (hw + 0.016, 2.98, 3.1), (0, 0, 1), (0, 1, 0), (1, 0, 0), 0.02)
    display(root, "display_rear", "12", (-0.15, 2.98, -hl - 0.016), (1, 0, 0), (0, 1, 0), (0, 0, -1), 0.026)

    # mirrors hang forward of the front corners
    for side, sfx in ((-1, "l"), (1, "r")):
        mirror(root, sfx, (side * 1.1, 3.05, hl - 0.05), (side * 1.36, 2.58, hl + 0.42))

    # doors: two leaves each, hinged at their outer edges, opening inward
    dh = 2.36
    leaves = [("door_front_1", (hw - 0.04, floor, 4.0), 0.5, 1, -85.0),
              ("door_front_2", (hw - 0.04, floor, 5.0), 0.5, -1, 85.0),
              ("door_mid_1", (hw - 0.04, floor, -1.1), 0.6, 1, -85.0),
              ("door_mid_2", (hw - 0.04, floor, 0.1), 0.6, -1, 85.0)]
    angles = {}
    for name, hinge, w, sign, ang in leaves:
        ob = door_leaf(root, name, hinge, w, dh, sign)
        frames = 24
        key_rotation(ob, "y", [(0, 0.0), (frames * 0.5, ang * 0.8), (frames, ang)], "door_open")
        key_rotation(ob, "y", [(0, ang), (frames * 0.5, ang * 0.2), (frames, 0.0)], "door_close")
        angles[name] = ang

    # interior: seats, wheel housings, poles
    inside = Mesh()
    seats = []
    rows_driver = [2.6, 1.8, 1.0, 0.2, -0.6, -1.4, -2.2]
    rows_kerb = [2.6, 1.8, 1.0, -1.6, -2.4]
    for zm in rows_driver:
        seat_pair(inside, -1.17, -0.27, floor, zm)
        seats += [(-0.945, zm), (-0.495, zm)]
    for zm in rows_kerb:
        seat_pair(inside, 0.27, 1.17, floor, zm)
        seats += [(0.495, zm), (0.945, zm)]
    # the back bench, raised over the engine
    bench_z = -4.7
    seat_pair(inside, -1.17, 1.17, floor, bench_z)
    for k in range(5):
        seats.append((-0.94 + k * 0.47, bench_z))
    for z in (wz_f, wz_r):
        for side in (-1, 1):
            x0, x1 = (0.78, hw - t) if side > 0 else (-hw + t, -0.78)
            inside.box((x0, floor, z - 0.65), (x1, 1.02, z + 0.65), "interior",
                       faces=("x" if side > 0 else "X") + "Yz" + "Z")
    for x, z in ((0.25, 3.3), (-0.25, 3.3), (0.25, 0.4), (0.25, -1.3), (-0.25, -0.9), (-0.25, -3.0),
                 (0.25, -3.0), (0.25, -4.0)):
        inside.rod((x, floor, z), (x, H - t, z), 0.02, "metal_yellow", caps=False)
    for x in (-0.55, 0.55):
        inside.rod((x, 2.62, 3.8), (x, 2.62, -4.9), 0.018, "metal_yellow", caps=False)
    inside.to_object("interior", root)
    for i, (x, z) in enumerate(seats):
        empty(f"seat_{i:02d}", root, (x, floor, z))

    # the cab: driver's platform and seat, a partition behind it, the dashboard and the wheel
    cab = Mesh()
    plat = 0.25
    cab.box((-hw + t, floor, 3.95), (-0.15, floor + plat, 5.05), "floor", faces="XYzZ")
    sy = floor + plat
    cab.box((-0.86, sy + 0.38, 4.25), (-0.38, sy + 0.48, 4.72), "seat", faces="xXYzZ")
    cab.box((-0.86, sy + 0.48, 4.15), (-0.38, sy + 1.2, 4.25), "seat")
    cab.box((-0.66, sy, 4.4), (-0.58, sy + 0.38, 4.5), "metal", faces="xXzZ")
    cab.box((-hw + t, floor, 3.92), (-0.22, 1.55, 3.98), "interior")
    cab.box((0.6, floor, 4.95), (1.1, 1.25, 5.3), "dash")  # ticket machine by the door
    cab.to_object("cab", root)

    dash = Mesh()
    dash.box((-hw + t, floor, 5.05), (hw - t, 1.02, hl - t), "dash", faces="xXYz")
    dash.box((-0.95, 1.02, 5.0), (-0.3, 1.3, 5.3), "dash", faces="xXYz")
    # the instruments: two round gauges and a row of tell-tales facing the driver
    zf = 4.995
    for cx in (-0.78, -0.47):
        ring = [(cx + 0.085 * math.cos(2 * math.pi * k / 8), 1.16 + 0.085 * math.sin(2 * math.pi * k / 8), zf)
                for k in range(8)]
        dash.face(list(reversed(ring)), "dash_lit")
    for k in range(5):
        x = -0.88 + k * 0.105
        dash.quad((x, 1.045, zf), (x, 1.07, zf), (x + 0.07, 1.07, zf), (x + 0.07, 1.045, zf), "dash_lit")
    dash.to_object("dashboard", root)

    wheel = Mesh()
    segs, rw = 10, 0.23
    pts = [(rw * math.cos(2 * math.pi * k / segs), rw * math.sin(2 * math.pi * k / segs), 0) for k in range(segs)]
    for a, b in zip(pts, pts[1:] + pts[:1]):
        wheel.rod(a, b, 0.02, "trim", segments=4, caps=False)
    for a in (pts[0], pts[segs // 2], pts[3 * segs // 4]):
        wheel.rod((0, 0, 0), a, 0.014, "trim", segments=4, caps=False)
    wheel.cylinder((0, 0, 0.02), 0.05, 0.05, "metal", axis="z", segments=6)
    wheel.rod((0, 0, 0.04), (0, 0, 0.4), 0.025, "trim", segments=5)
    sw = wheel.to_object("steering_wheel", root, (-0.62, 1.42, 4.92))
    game_rotation(sw, "x", 60.0)

    add_wheels(root, [("f", wz_f), ("r", wz_r)], wr, 0.32, 2.2)

    empty("eye_hood", root, (-0.62, 1.95, 4.55))
    empty("door_front_point", root, (hw + 0.35, 0.0, 4.5))
    empty("door_front_inside", root, (0.75, floor, 4.5))
    empty("door_mid_point", root, (hw + 0.35, 0.0, -0.5))
    empty("door_mid_inside", root, (0.75, floor, -0.5))
    root["length"] = L
    root["width"] = W
    root["height"] = H
    root["wheel_radius"] = wr
    root["floor_height"] = floor
    root["door_open_angles"] = angles
    return root
