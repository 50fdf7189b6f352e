"""Vehicles: the buses of the shop (the player's city bus first), cars, the police car, a van.

All in the game's frame (see kit.py): front +z, kerb side (doors) +x, driver at -x.
"""
import math

import bmesh
from mathutils import Matrix, Vector

from kit import Mesh, define, empty, game_rotation, key_rotation, material, pixel_text, shell

EYE_PITCH = 15.0  # the hood view looks down this much, to see the dashboard and the road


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
        # the windscreen reaches into the rounded corners, so that the pillars stay thin
        ((-1.12, 1.05, hl - 0.3), (1.12, 2.72, hl + 0.3)),
        ((-0.92, 1.92, -hl - 0.3), (0.92, 2.74, -hl + 0.3)),
        # doors, kerb side
        ((hw - 0.1, floor - 0.02, 4.0), (hw + 0.3, 2.74, 5.0)),
        ((hw - 0.1, floor - 0.02, -1.1), (hw + 0.3, 2.74, 0.1)),
        # driver's window
        ((-hw - 0.3, 1.22, 3.95), (-hw + 0.1, 2.74, 5.3)),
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
    g.quad((1.12, 1.05, hl - e), (1.12, 2.72, hl - e), (-1.12, 2.72, hl - e), (-1.12, 1.05, hl - e), "glass")
    g.quad((-0.92, 1.92, -hl + e), (-0.92, 2.74, -hl + e), (0.92, 2.74, -hl + e), (0.92, 1.92, -hl + e), "glass")
    for side, za, zb in panes + [(-1, 3.95, 5.3)]:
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
    cab.box((-hw + t, floor, 3.7), (-0.15, floor + plat, 5.05), "floor", faces="XYzZ")
    sy = floor + plat
    cab.box((-0.86, sy + 0.38, 3.95), (-0.38, sy + 0.48, 4.42), "seat", faces="xXYzZ")
    cab.box((-0.86, sy + 0.48, 3.85), (-0.38, sy + 1.25, 3.95), "seat")
    cab.box((-0.66, sy, 4.1), (-0.58, sy + 0.38, 4.2), "metal", faces="xXzZ")
    cab.box((-hw + t, floor, 3.72), (-0.22, 1.55, 3.78), "interior")
    cab.box((0.6, floor, 4.95), (1.1, 1.25, 5.3), "dash")  # ticket machine by the door
    cab.to_object("cab", root)

    dash = Mesh()
    dash.box((-hw + t, floor, 5.05), (hw - t, 1.1, hl - t), "dash", faces="xXYz")
    dash.box((-1.0, 1.1, 4.9), (-0.25, 1.4, 5.25), "dash", faces="xXYz")
    # the instruments: two round gauges and a row of tell-tales facing the driver
    zf = 4.895
    for cx in (-0.8, -0.45):
        ring = [(cx + 0.085 * math.cos(2 * math.pi * k / 8), 1.27 + 0.085 * math.sin(2 * math.pi * k / 8), zf)
                for k in range(8)]
        dash.face(list(reversed(ring)), "dash_lit")
    for k in range(6):
        x = -0.93 + k * 0.105
        dash.quad((x, 1.14, zf), (x, 1.165, zf), (x + 0.07, 1.165, zf), (x + 0.07, 1.14, zf), "dash_lit")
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
    sw = wheel.to_object("steering_wheel", root, (-0.62, 1.5, 4.7))
    game_rotation(sw, "x", 50.0)

    add_wheels(root, [("f", wz_f), ("r", wz_r)], wr, 0.32, 2.2)

    eye = empty("eye_hood", root, (-0.62, 2.0, 4.05))
    game_rotation(eye, "x", EYE_PITCH)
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


# ---------------------------------------------------------------------------------------------
# The shop's other buses: shells with dark glazing and no interior


def shop_bus(p):
    L, W, H = p["length"], p["width"], p["height"]
    hl, hw = L / 2, W / 2
    y0, t = p["bottom"], 0.05
    floor = y0 + t
    define("paint", p["paint"], 0.1, 0.4)
    define("paint_2", p["paint_2"], 0.1, 0.4)
    root = empty(p["name"])
    wr = p["wheel_radius"]
    openings = [((hw - 0.1, floor - 0.02, z0), (hw + 0.3, p["door_top"], z1)) for z0, z1 in p["doors"]]
    bus_body(dict(root=root, length=L, width=W, height=H, bottom=y0, thickness=t, wheel_radius=wr,
                  bevel_front=p.get("bevel_front", 0.2), bevel_rear=0.15, bevel_top=p.get("bevel_top", 0.16),
                  cuts=p["cuts"], bands=p["bands"], openings=openings,
                  arches=[(z, wr + 0.1) for z in p["axles"]]))
    # dark glazing on the surface: windscreen, rear window, the side bands
    g = Mesh()
    e = 0.006
    for (x0, y0_, x1, y1) in p["front_glass"]:
        g.quad((x1, y0_, hl + e), (x1, y1, hl + e), (x0, y1, hl + e), (x0, y0_, hl + e), "glass_dark")
    for (x0, y0_, x1, y1) in p["rear_glass"]:
        g.quad((x0, y0_, -hl - e), (x0, y1, -hl - e), (x1, y1, -hl - e), (x1, y0_, -hl - e), "glass_dark")
    for side, ya, yb, za, zb in p["side_glass"]:
        x = side * (hw + e)
        if side > 0:
            g.quad((x, ya, za), (x, yb, za), (x, yb, zb), (x, ya, zb), "glass_dark")
        else:
            g.quad((x, ya, zb), (x, yb, zb), (x, yb, za), (x, ya, za), "glass_dark")
    g.to_object("glazing", root)
    trim = Mesh()
    trim.box((-hw + 0.04, y0, hl - 0.02), (hw - 0.04, y0 + 0.28, hl + 0.1), "trim", faces="xXYzZ")
    trim.box((-hw + 0.04, y0, -hl - 0.1), (hw - 0.04, y0 + 0.28, -hl + 0.02), "trim", faces="xXYzZ")
    dy = p["display_y"]
    trim.box((-0.92, dy - 0.13, hl - 0.01), (0.92, dy + 0.12, hl + 0.015), "trim", faces="xXyYZ")
    trim.to_object("trim", root)
    ly = y0 + 0.45
    lamp(root, "lamp_head_l", (-0.86, ly, hl + 0.01), (0.34, 0.16, 0.03), "lamp_head", "Z")
    lamp(root, "lamp_head_r", (0.86, ly, hl + 0.01), (0.34, 0.16, 0.03), "lamp_head", "Z")
    lamp(root, "lamp_tail_l", (-0.98, ly + 0.4, -hl - 0.01), (0.26, 0.16, 0.03), "lamp_tail", "z")
    lamp(root, "lamp_tail_r", (0.98, ly + 0.4, -hl - 0.01), (0.26, 0.16, 0.03), "lamp_tail", "z")
    lamp(root, "lamp_brake_l", (-0.98, ly + 0.2, -hl - 0.01), (0.26, 0.16, 0.03), "lamp_brake", "z")
    lamp(root, "lamp_brake_r", (0.98, ly + 0.2, -hl - 0.01), (0.26, 0.16, 0.03), "lamp_brake", "z")
    lamp(root, "lamp_reverse", (0.75, ly, -hl - 0.01), (0.14, 0.1, 0.03), "lamp_reverse", "z")
    for side, sfx in ((-1, "l"), (1, "r")):
        lens_group(root, f"indicator_{sfx}", [
            ((side * 0.9, ly + 0.19, hl + 0.01), (0.22, 0.1, 0.03), "Z"),
            ((side * (hw + 0.01), ly + 0.25, p["doors"][0][1] + 0.25), (0.03, 0.08, 0.16), "X" if side > 0 else "x"),
            ((side * 0.98, ly + 0.6, -hl - 0.01), (0.26, 0.16, 0.03), "z"),
        ], "lamp_indicator")
    px = 0.026
    text = p["text"]
    width = len(text) * 6 * px - px
    display(root, "display_front", text, (width / 2, dy + 0.09, hl + 0.016), (-1, 0, 0), (0, 1, 0), (0, 0, 1), px)
    display(root, "display_side", text, (hw + 0.016, dy + 0.08, p["doors"][0][0] - 1.9), (0, 0, 1), (0, 1, 0),
            (1, 0, 0), 0.02)
    display(root, "display_rear", text.split()[0], (-0.15, H - 0.25, -hl - 0.016), (1, 0, 0), (0, 1, 0),
            (0, 0, -1), 0.026)
    for side, sfx in ((-1, "l"), (1, "r")):
        mirror(root, sfx, (side * 1.1, p["mirror_y"] + 0.45, hl - 0.05), (side * 1.38, p["mirror_y"], hl + 0.42))
    angles = {}
    leaves = p["leaves"]
    for name, z, w, sign, ang in leaves:
        ob = door_leaf(root, name, (hw - 0.04, floor, z), w, p["door_top"] - floor - 0.02, sign, "glass_dark")
        key_rotation(ob, "y", [(0, 0.0), (12, ang * 0.8), (24, ang)], "door_open")
        key_rotation(ob, "y", [(0, ang), (12, ang * 0.2), (24, 0.0)], "door_close")
        angles[name] = ang
    add_wheels(root, [("f", p["axles"][0]), ("r", p["axles"][1])], wr, 0.32, W - 0.3)
    df = p["doors"][0]
    empty("door_front_point", root, (hw + 0.35, 0.0, (df[0] + df[1]) / 2))
    empty("door_front_inside", root, (0.75, floor, (df[0] + df[1]) / 2))
    eye = empty("eye_hood", root, (-0.62, p["eye_y"], hl - 1.2))
    game_rotation(eye, "x", EYE_PITCH)
    root["length"] = L
    root["width"] = W
    root["height"] = H
    root["wheel_radius"] = wr
    root["floor_height"] = floor
    root["door_open_angles"] = angles
    return root


def coach():
    L, W, H = 12.0, 2.5, 3.5
    # one band of dark glass down each side: to the front corner on the driver's side, to the
    # door on the kerb side
    side = [(-1, 1.6, 3.08, -5.7, 5.5), (1, 1.6, 3.08, -5.7, 4.2)]
    return shop_bus(dict(
        name="bus_coach", length=L, width=W, height=H, bottom=0.35, wheel_radius=0.52, axles=(3.6, -3.1),
        paint=(0.95, 0.95, 0.95), paint_2=(0.85, 0.35, 0.05), bevel_top=0.22, bevel_front=0.25,
        cuts=[0.75, 1.35, 1.48, 3.15], bands=[(0.0, 0.75, "paint_2"), (1.35, 1.48, "paint_2"), (1.48, 3.15, "trim")],
        doors=[(4.35, 5.3)], door_top=3.0, leaves=[("door_front_1", 4.35, 0.93, 1, -85.0)],
        front_glass=[(-1.08, 1.3, 1.08, 3.05)], rear_glass=[(-0.95, 2.2, 0.95, 3.05)], side_glass=side,
        display_y=3.26, text="88 EXPRESS", mirror_y=2.7, eye_y=2.3))


def double_decker():
    L, W, H = 10.5, 2.55, 4.3
    # the lower deck's band stops at the door on the kerb side; the upper deck's runs the length
    side = [(-1, 1.25, 2.15, -4.9, 4.9), (1, 1.25, 2.15, -4.9, 2.35),
            (-1, 2.6, 3.75, -4.95, 4.95), (1, 2.6, 3.75, -4.95, 4.95)]
    return shop_bus(dict(
        name="bus_double", length=L, width=W, height=H, bottom=0.3, wheel_radius=0.5, axles=(3.0, -2.4),
        paint=(0.78, 0.06, 0.05), paint_2=(0.9, 0.82, 0.6), bevel_top=0.3, bevel_front=0.25,
        cuts=[0.6, 1.15, 2.2, 2.32, 2.5, 3.85],
        bands=[(0.0, 0.6, "trim"), (1.15, 2.2, "trim"), (2.2, 2.32, "paint_2"), (2.5, 3.85, "trim")],
        doors=[(3.65, 4.75)], door_top=2.2, leaves=[("door_front_1", 3.65, 0.55, 1, -85.0),
                                                     ("door_front_2", 4.75, 0.55, -1, 85.0)],
        front_glass=[(-1.1, 1.2, 1.1, 2.1), (-1.1, 2.6, 1.1, 3.75)], rear_glass=[(-0.95, 2.7, 0.95, 3.7)],
        side_glass=side, display_y=2.37, text="7 TOWN HALL", mirror_y=1.9, eye_y=1.95))


# ---------------------------------------------------------------------------------------------
# Cars and vans


def car_body(p):
    """A car's lower body (a bevelled block with its wheel arches cut) and its cabin (a sloped
    block whose sides are glass), in one mesh."""
    L, W = p["length"], p["width"]
    hl, hw = L / 2, W / 2
    y0, belt, roof = p["bottom"], p["belt"], p["roof"]
    m = Mesh()
    for mat in ("paint", "paint_2", "trim", "glass_dark"):
        m.mat(mat)
    nose = p.get("nose", 0.0)  # the bonnet's drop toward the front
    m.box((-hw, y0, -hl), (hw, belt, hl), "paint")
    m.weld()
    bm = m.bm
    for v in bm.verts:
        if v.co.z > 0 and v.co.y > belt - 1e-4:
            v.co.y -= nose
    bm.edges.ensure_lookup_table()
    bmesh.ops.bevel(bm, geom=list(bm.edges), offset=p.get("bevel", 0.08), segments=2, profile=0.5,
                    affect="EDGES", clamp_overlap=True)
    for y in p.get("cuts", []):
        geom = list(bm.verts) + list(bm.edges) + list(bm.faces)
        bmesh.ops.bisect_plane(bm, geom=geom, plane_co=(0, y, 0), plane_no=(0, 1, 0))
    ob = m.to_object("body", p["root"], smooth_angle=40)
    cut = Mesh()
    cut.mats = list(m.mats)
    for z in p["axles"]:
        cut.cylinder((0, p["wheel_radius"], z), p["wheel_radius"] + 0.06, W + 0.4, "trim", axis="x", segments=14,
                     smooth=False)
    shell(ob, cutters=[cut])
    me = ob.data
    names = [mt.name for mt in me.materials]
    bands = p.get("bands", [])
    chosen = []
    for f in me.polygons:
        c, n = _game(f.center), _game(f.normal)
        if names[f.material_index] == "trim":
            chosen.append("trim")
        elif n.y < -0.7:
            chosen.append("trim")
        else:
            chosen.append(next((mat for lo, hi, mat in bands if lo <= c.y < hi), "paint"))
    order = sorted(set(chosen))
    me.materials.clear()
    for n in order:
        me.materials.append(material(n))
    for f, n in zip(me.polygons, chosen):
        f.material_index = order.index(n)
        f.use_smooth = True
    # the cabin: bottom rectangle on the belt line, a smaller top one under the roof
    c0, c1 = p["cabin"]  # rear and front of the cabin at the belt line
    r0, r1 = p["roof_span"]  # rear and front of the roof
    inset, top_in = 0.06, p.get("tumble", 0.16)
    cab = Mesh()
    bx, tx = hw - inset, hw - inset - top_in
    yb = belt - 0.005
    B = [(-bx, yb, c0), (bx, yb, c0), (bx, yb, c1), (-bx, yb, c1)]
    T = [(-tx, roof, r0), (tx, roof, r0), (tx, roof, r1), (-tx, roof, r1)]
    glass, paint = "glass_dark", "paint"
    cab.quad(B[3], B[2], T[2], T[3], glass)  # windscreen, facing forward and up
    if p.get("windscreen_top"):
        # paint over the top of a tall windscreen (vans), just proud of the glass
        t = (p["windscreen_top"] - yb) / (roof - yb)
        lerp = [tuple(b + (c - b) * t for b, c in zip(B[k], T[k])) for k in (2, 3)]
        n = Vector(T[2]) - Vector(B[2])
        n = Vector((0, -n.z, n.y)).normalized() * 0.005  # the face's normal, up and forward
        cab.quad(*(tuple(Vector(q) + n) for q in (lerp[1], lerp[0], T[2], T[3])), paint)
    cab.quad(B[1], B[0], T[0], T[1], p.get("rear_window", glass))
    side_mat = p.get("side_mat", glass)
    cab.quad(B[0], B[3], T[3], T[0], side_mat)  # left side
    cab.quad(B[2], B[1], T[1], T[2], side_mat)  # right side
    for z0, z1 in p.get("side_windows", []):
        ya, yb2 = yb + 0.1, roof - 0.12
        for side in (-1, 1):
            def at(y, z):
                return (side * (bx + (tx - bx) * (y - yb) / (roof - yb) + 0.006), y, z)
            pts = [at(ya, z0), at(ya, z1), at(yb2, z1), at(yb2, z0)]
            if side < 0:
                pts.reverse()
            cab.face(pts, glass)
    cab.quad(T[0], T[3], T[2], T[1], p.get("roof_mat", paint))
    # pillars and the roof's edge in paint, just proud of the glass
    for side in (-1, 1):
        for (bz, tz) in ((c1, r1), (c0, r0)):
            a, b = (side * (bx + 0.004), yb, bz), (side * (tx + 0.004), roof, tz)
            d = 0.07 if bz == c1 else 0.12
            sgn = -1 if bz == c1 else 1
            pts = [a, b, (b[0], b[1], b[2] + sgn * d), (a[0], a[1], a[2] + sgn * d)]
            if (side > 0) != (sgn > 0):
                pts.reverse()
            cab.face(pts, paint)
        # the B pillar
        zm = (c0 + c1) / 2 + p.get("b_pillar", 0.0)
        zt = zm + ((r0 + r1) / 2 - (c0 + c1) / 2) * 0.5
        a, b = (side * (bx + 0.004), yb, zm - 0.05), (side * (tx + 0.004), roof, zt - 0.05)
        pts = [a, (a[0], a[1], a[2] + 0.1), (b[0], b[1], b[2] + 0.1), b]
        if side < 0:
            pts.reverse()
        cab.face(pts, "trim")
    cab.to_object("glazing", p["root"])
    return ob


def car(p):
    define("paint", p["paint"], 0.3, 0.35)
    define("paint_2", p.get("paint_2", (0.1, 0.1, 0.1)), 0.2, 0.4)
    root = empty(p["name"])
    p["root"] = root
    car_body(p)
    L, W = p["length"], p["width"]
    hl, hw = L / 2, W / 2
    wr = p["wheel_radius"]
    ly = p["lamp_y"]
    trim = Mesh()
    trim.box((-hw - 0.01, p["bottom"], hl - 0.05), (hw + 0.01, p["bottom"] + 0.16, hl + 0.05), "trim", faces="xXYZ")
    trim.box((-hw - 0.01, p["bottom"], -hl - 0.05), (hw + 0.01, p["bottom"] + 0.16, -hl + 0.05), "trim",
             faces="xXYz")
    trim.box((-0.35, ly - 0.12, hl - 0.01), (0.35, ly + 0.02, hl + 0.012), "trim", faces="xXyYZ")  # grille
    trim.to_object("trim", root)
    fx = hw - 0.22
    lamp(root, "lamp_head_l", (-fx, ly, hl + 0.005), (0.26, 0.1, 0.03), "lamp_head", "Z")
    lamp(root, "lamp_head_r", (fx, ly, hl + 0.005), (0.26, 0.1, 0.03), "lamp_head", "Z")
    ty = p.get("tail_y", ly + 0.05)
    lamp(root, "lamp_tail_l", (-fx, ty + 0.06, -hl - 0.005), (0.24, 0.07, 0.03), "lamp_tail", "z")
    lamp(root, "lamp_tail_r", (fx, ty + 0.06, -hl - 0.005), (0.24, 0.07, 0.03), "lamp_tail", "z")
    lamp(root, "lamp_brake_l", (-fx, ty - 0.02, -hl - 0.005), (0.24, 0.07, 0.03), "lamp_brake", "z")
    lamp(root, "lamp_brake_r", (fx, ty - 0.02, -hl - 0.005), (0.24, 0.07, 0.03), "lamp_brake", "z")
    lamp(root, "lamp_reverse", (fx - 0.2, ty - 0.02, -hl - 0.005), (0.1, 0.06, 0.03), "lamp_reverse", "z")
    for side, sfx in ((-1, "l"), (1, "r")):
        lens_group(root, f"indicator_{sfx}", [
            ((side * (hw - 0.06), ly, hl + 0.005), (0.07, 0.08, 0.03), "Z"),
            ((side * (hw - 0.06), ty + 0.02, -hl - 0.005), (0.07, 0.14, 0.03), "z"),
        ], "lamp_indicator")
    c1 = p["cabin"][1]
    for side, sfx in ((-1, "l"), (1, "r")):
        mm = Mesh()
        mm.box((0, -0.05, -0.06), (side * 0.16, 0.07, 0.04), "paint")
        mm.weld()
        bmesh.ops.recalc_face_normals(mm.bm, faces=mm.bm.faces)
        mm.to_object(f"mirror_{sfx}", root, (side * (hw - 0.02), p["belt"] + 0.08, c1 - 0.15))
    add_wheels(root, [("f", p["axles"][0]), ("r", p["axles"][1])], wr, 0.2, W - 0.22, rim_radius=wr * 0.6)
    root["length"] = L
    root["width"] = W
    root["height"] = p["roof"]
    root["wheel_radius"] = wr
    return root


def car_hatch():
    return car(dict(name="car_hatch", length=3.9, width=1.74, bottom=0.25, belt=0.92, roof=1.45, nose=0.12,
                    cabin=(-1.8, 0.9), roof_span=(-1.6, 0.0), wheel_radius=0.31, axles=(1.25, -1.25),
                    paint=(0.8, 0.12, 0.1), lamp_y=0.75, tail_y=0.82))


def car_sedan():
    return car(dict(name="car_sedan", length=4.5, width=1.8, bottom=0.26, belt=0.88, roof=1.44, nose=0.1,
                    cabin=(-1.25, 0.8), roof_span=(-0.75, -0.05), wheel_radius=0.32, axles=(1.4, -1.35),
                    paint=(0.15, 0.3, 0.6), lamp_y=0.72, tail_y=0.76))


def car_estate():
    return car(dict(name="car_estate", length=4.6, width=1.82, bottom=0.27, belt=0.9, roof=1.5, nose=0.1,
                    cabin=(-2.25, 0.85), roof_span=(-2.15, -0.05), wheel_radius=0.33, axles=(1.45, -1.4),
                    paint=(0.2, 0.45, 0.3), lamp_y=0.74, tail_y=0.8))


def car_police():
    root = car(dict(name="car_police", length=4.5, width=1.8, bottom=0.26, belt=0.88, roof=1.44, nose=0.1,
                    cabin=(-1.25, 0.8), roof_span=(-0.75, -0.05), wheel_radius=0.32, axles=(1.4, -1.35),
                    paint=(0.95, 0.95, 0.95), paint_2=(0.05, 0.2, 0.65), cuts=[0.45, 0.62],
                    bands=[(0.45, 0.62, "paint_2")], lamp_y=0.72, tail_y=0.76, roof_mat="paint_2"))
    # the light bar across the roof: blue on the left, red on the right
    bar = Mesh()
    bar.box((-0.62, 1.44, -0.5), (0.62, 1.49, -0.3), "trim")
    bar.to_object("light_bar", root)
    for sfx, x, mat in (("blue", -0.33, "lamp_police_blue"), ("red", 0.33, "lamp_police_red")):
        m = Mesh()
        m.box((-0.28, 0.0, -0.09), (0.28, 0.1, 0.09), mat, faces="xXYzZ")
        m.to_object(f"light_{sfx}", root, (x, 1.49, -0.4))
    word = Mesh()
    px = 0.03
    w = 6 * 6 * px - px
    # on the doors, reading from the back to the front on the right, front to back on the left
    pixel_text(word, "POLICE", (0.9, 0.84, -w / 2 - 0.2), (0, 0, 1), (0, 1, 0), (1, 0, 0), px, "paint_2")
    pixel_text(word, "POLICE", (-0.9, 0.84, w / 2 - 0.2), (0, 0, -1), (0, 1, 0), (-1, 0, 0), px, "paint_2")
    word.to_object("lettering", root)
    root["police_lights"] = ["light_blue", "light_red"]
    return root


def van():
    root = car(dict(name="van", length=5.0, width=2.0, bottom=0.3, belt=1.1, roof=2.25, nose=0.15,
                    cabin=(-2.45, 1.55), roof_span=(-2.45, 0.95), wheel_radius=0.36, axles=(1.65, -1.7),
                    paint=(0.92, 0.92, 0.9), lamp_y=0.88, tail_y=1.0, rear_window="paint", tumble=0.05,
                    b_pillar=0.85, side_mat="paint", side_windows=[(0.45, 1.35)], windscreen_top=1.95))
    return root
