"""Street furniture, trees, boats, harbour and railway props.

Where the scene generator's kit already has a prop, the model keeps the kit's layout (which way
it faces, where its origin is), so that one can stand in for the other at the same transform.
"""
import math

from kit import Mesh, define, empty, key_rotation, pixel_text

define("pole", (0.35, 0.36, 0.38), 0.6, 0.45)
define("leaves", (0.25, 0.5, 0.18), 0.0, 0.8)
define("leaves_dark", (0.13, 0.33, 0.15), 0.0, 0.8)
define("leaves_light", (0.45, 0.62, 0.22), 0.0, 0.8)
define("bark", (0.35, 0.24, 0.15), 0.0, 0.9)
define("bark_birch", (0.85, 0.84, 0.8), 0.0, 0.8)
define("sign_blue", (0.08, 0.3, 0.7), 0.0, 0.5)
define("sign_white", (0.92, 0.92, 0.9), 0.0, 0.5)
define("wood", (0.55, 0.38, 0.2), 0.0, 0.8)
define("stripe_red", (0.8, 0.1, 0.08), 0.0, 0.5)
define("stripe_white", (0.93, 0.93, 0.9), 0.0, 0.5)
define("orange", (0.95, 0.42, 0.05), 0.0, 0.6)
define("hull", (0.15, 0.2, 0.35), 0.1, 0.6)
define("hull_red", (0.55, 0.1, 0.08), 0.1, 0.6)
define("deck", (0.6, 0.55, 0.45), 0.0, 0.8)
define("crane", (0.9, 0.65, 0.1), 0.4, 0.5)
define("concrete", (0.62, 0.6, 0.57), 0.0, 0.9)
define("duck_body", (0.55, 0.45, 0.3), 0.0, 0.8)
define("duck_head", (0.1, 0.4, 0.2), 0.1, 0.6)
define("beak", (0.95, 0.65, 0.1), 0.0, 0.6)
define("billboard", (0.9, 0.9, 0.9), 0.0, 0.5)
define("board_dark", (0.1, 0.1, 0.12), 0.0, 0.7)
define("arrow_dark", (0.35, 0.3, 0.1), 0.0, 0.6)


def shelter():
    """The kit's layout: the back glass at +x, 4 m along z, open toward -x, sign at -x, +z."""
    root = empty("shelter")
    m = Mesh()
    # frame posts, roof, bench, side panel frame
    for z in (-2.0, 2.0):
        m.box((0.95, 0, z - 0.05), (1.05, 2.4, z + 0.05), "pole")
        m.box((-0.35, 0, z - 0.04), (-0.27, 2.4, z + 0.04), "pole")
    m.box((-0.6, 2.4, -2.1), (1.2, 2.52, 2.1), "sign_blue")
    m.box((0.45, 0.42, -1.5), (0.85, 0.47, 1.5), "wood")
    m.box((0.5, 0, -1.3), (0.55, 0.42, -1.2), "pole", faces="xXzZ")
    m.box((0.5, 0, 1.2), (0.55, 0.42, 1.3), "pole", faces="xXzZ")
    # the timetable panel at the back, lit at night like a window
    m.box((0.9, 1.0, 1.2), (0.95, 1.9, 1.9), "sign_white", faces="xyYzZ")
    # the stop sign on its pole
    m.cylinder((-0.6, 1.3, 2.6), 0.05, 2.6, "pole", axis="y", segments=6)
    m.lathe([(0.3, -0.025), (0.3, 0.025)], "sign_blue", axis="z", centre=(-0.6, 2.6, 2.6), segments=12,
            caps=(True, True), smooth=False)
    m.to_object("frame", root)
    g = Mesh()
    # the back and the side panel: glass seen from both sides
    for x, facing in ((1.0 + 0.003, 1), (1.0 - 0.003, -1)):
        a, b, c, d = (x, 0.15, -1.95), (x, 2.35, -1.95), (x, 2.35, 1.95), (x, 0.15, 1.95)
        g.quad(*((a, b, c, d) if facing > 0 else (d, c, b, a)), "glass")
    for z, facing in ((2.003, 1), (1.997, -1)):
        a, b, c, d = (1.0, 0.15, z), (1.0, 2.35, z), (-0.3, 2.35, z), (-0.3, 0.15, z)
        g.quad(*((d, c, b, a) if facing > 0 else (a, b, c, d)), "glass")
    g.to_object("glazing", root)
    # the sign's face: a white bus on blue, both sides
    s = Mesh()
    # a reader facing -z has +x on the left, and one facing +z has it on the right
    px = 0.032
    width = 3 * 6 * px - px
    for z, n in ((2.626, 1), (2.574, -1)):
        pixel_text(s, "BUS", (-0.6 + n * width / 2, 2.6 + 3.5 * px, z), (-n, 0, 0), (0, 1, 0), (0, 0, n), px,
                   "sign_white", depth=0.002)
    s.to_object("sign_face", root)
    return root


def tree(name, height, crowns, crown_mat, bark="bark", trunk_r=0.16):
    root = empty(name)
    m = Mesh()
    m.lathe([(trunk_r * 1.3, 0.0), (trunk_r, 0.4), (trunk_r * 0.6, height * 0.62)], bark, segments=6,
            caps=(False, True))
    for i, (x, y, z, r, sy) in enumerate(crowns):
        m.blob((x, y, z), r, crown_mat, subdiv=2, scale=(1.0, sy, 1.0), jitter=0.08, seed=i + 1)
    m.to_object("tree", root, smooth_angle=70)
    root["height"] = height
    return root


def tree_round():
    return tree("tree_round", 6.0, [(0, 3.9, 0, 1.55, 0.9), (0.7, 4.4, 0.3, 1.1, 0.9), (-0.6, 4.5, -0.4, 1.15, 0.9),
                                    (0.1, 5.1, 0.0, 0.95, 0.9)], "leaves")


def tree_birch():
    return tree("tree_birch", 6.5, [(0.2, 4.6, 0, 1.0, 1.3), (-0.4, 5.4, 0.3, 0.8, 1.2), (0.3, 3.8, -0.3, 0.75, 1.1)],
                "leaves_light", bark="bark_birch", trunk_r=0.11)


def tree_pine():
    root = empty("tree_pine")
    m = Mesh()
    m.lathe([(0.2, 0.0), (0.14, 1.6)], "bark", segments=6, caps=(False, True))
    for k, (y0, r, h) in enumerate(((1.2, 1.6, 2.2), (2.5, 1.25, 2.0), (3.7, 0.9, 1.9), (4.8, 0.55, 1.4))):
        m.lathe([(r, y0), (r * 0.75, y0 + h * 0.1), (0.02, y0 + h)], "leaves_dark", segments=8,
                caps=(True, False), phase=k * 0.4, smooth=False)
    m.to_object("tree", root)
    root["height"] = 6.2
    return root


def lamp_post():
    """The kit's layout: the pole at the origin, the arm reaching 1.5 m toward -x."""
    h = 6.0
    root = empty("lamp_post")
    m = Mesh()
    m.lathe([(0.14, 0.0), (0.12, 0.5), (0.08, 0.55), (0.06, h)], "pole", segments=8, caps=(False, True))
    m.rod((0, h - 0.05, 0), (-1.2, h + 0.05, 0), 0.04, "pole", segments=6)
    m.box((-1.75, h - 0.06, -0.16), (-1.2, h + 0.1, 0.16), "pole")
    m.to_object("post", root)
    lamp = Mesh()
    lamp.box((-0.25, -0.03, -0.13), (0.25, 0.0, 0.13), "lamp_street", faces="y")
    lamp.to_object("lamp_head", root, (-1.5, h - 0.06, 0))
    return root


def barrier_gate():
    """The kit's layout: the post at the origin, the boom reaching 8.5 m toward -x at 1 m."""
    root = empty("barrier_gate")
    m = Mesh()
    m.box((-0.2, 0, -0.2), (0.2, 1.1, 0.2), "stripe_white")
    m.box((-0.22, 0.0, -0.22), (0.22, 0.15, 0.22), "trim", faces="xXYzZ")
    m.to_object("post", root)
    pivot = empty("boom_pivot", root, (0, 1.0, 0))
    b = Mesh()
    n = 10
    length = 8.5
    for i in range(n):
        x0, x1 = -length * i / n, -length * (i + 1) / n
        b.box((x1, -0.07, -0.07), (x0, 0.07, 0.07), "stripe_red" if i % 2 else "stripe_white",
              faces="yYzZ" + ("x" if i == n - 1 else ""))
    b.box((0.2, -0.12, -0.12), (0.8, 0.12, 0.12), "board_dark")  # the counterweight
    b.to_object("boom", pivot)
    key_rotation(pivot, "z", [(0, 0.0), (18, -64.0), (36, -80.0)], "open")
    key_rotation(pivot, "z", [(0, -80.0), (18, -16.0), (36, 0.0)], "close")
    root["boom_length"] = length
    root["open_angle"] = -80.0
    return root


def bollard():
    root = empty("bollard")
    m = Mesh()
    m.lathe([(0.15, 0.0), (0.15, 0.7)], "pole", segments=8, smooth=True)
    m.lathe([(0.15, 0.7), (0.15, 0.85)], "stripe_white", segments=8)
    m.lathe([(0.15, 0.85), (0.15, 0.95), (0.1, 1.0), (0.0, 1.02)], "pole", segments=8)
    m.to_object("bollard", root)
    return root


def traffic_cone():
    root = empty("traffic_cone")
    m = Mesh()
    m.box((-0.2, 0, -0.2), (0.2, 0.04, 0.2), "trim", faces="xXYzZ")
    m.lathe([(0.15, 0.04), (0.12, 0.25)], "orange", segments=10)
    m.lathe([(0.12, 0.25), (0.09, 0.42)], "stripe_white", segments=10)
    m.lathe([(0.09, 0.42), (0.03, 0.7)], "orange", segments=10, caps=(False, True))
    m.to_object("cone", root)
    return root


def bench():
    root = empty("bench")
    m = Mesh()
    for k in range(3):
        m.box((-0.9, 0.42, -0.22 + k * 0.15), (0.9, 0.46, -0.1 + k * 0.15), "wood")
    for k in range(2):
        m.box((-0.9, 0.6 + k * 0.15, -0.27), (0.9, 0.7 + k * 0.15, -0.23), "wood")
    for x in (-0.75, 0.75):
        m.box((x - 0.03, 0, -0.25), (x + 0.03, 0.42, 0.2), "pole", faces="xXzZY")
        m.box((x - 0.03, 0.42, -0.28), (x + 0.03, 0.85, -0.24), "pole", faces="xXzZY")
    m.to_object("bench", root)
    return root


def litter_bin():
    root = empty("bin")
    m = Mesh()
    m.lathe([(0.22, 0.0), (0.25, 0.85)], "sign_blue", segments=10, caps=(False, False))
    m.lathe([(0.27, 0.85), (0.27, 0.92), (0.12, 0.97), (0.0, 0.98)], "pole", segments=10)
    m.to_object("bin", root)
    return root


def fence_works():
    """Road works closing a road: the extra kit's layout, 8.6 m along x, lamps at the ends."""
    root = empty("fence_works")
    w = 8.6
    m = Mesh()
    n = 12
    for rail_y in (0.45, 0.95):
        for i in range(n):
            x0, x1 = -w / 2 + w * i / n, -w / 2 + w * (i + 1) / n
            m.box((x0, rail_y, -0.03), (x1, rail_y + 0.22, 0.03), "stripe_red" if i % 2 else "stripe_white",
                  faces="yYzZ" + ("x" if i == 0 else "") + ("X" if i == n - 1 else ""))
    for x in (-w / 2 + 0.2, -w / 6, w / 6, w / 2 - 0.2):
        m.box((x - 0.04, 0, -0.04), (x + 0.04, 1.25, 0.04), "pole", faces="xXzZY")
        m.box((x - 0.1, 0, -0.35), (x + 0.1, 0.08, 0.35), "trim", faces="xXYzZ")
    # the sign behind it: an arrow to keep left
    m.box((-0.6, 0.3, -0.64), (0.6, 1.3, -0.56), "sign_blue")
    m.box((0.0, 0.0, -0.62), (0.06, 0.3, -0.58), "pole", faces="xXzZ")
    m.to_object("barrier", root)
    arrow = Mesh()
    z = -0.645
    pts = [(-0.35, 0.8, z), (0.05, 1.15, z), (0.05, 0.95, z), (0.35, 0.95, z), (0.35, 0.65, z), (0.05, 0.65, z),
           (0.05, 0.45, z)]
    arrow.face(pts, "sign_white")
    arrow.to_object("sign_arrow", root)
    for name, x in (("lamp_a", -w / 2 + 0.3), ("lamp_b", w / 2 - 0.3)):
        lm = Mesh()
        lm.lathe([(0.1, -0.1), (0.12, 0.0), (0.1, 0.1)], "lamp_warning", axis="z", segments=8, caps=(True, True))
        lm.to_object(name, root, (x, 1.35, 0))
    bm = Mesh()
    bm.lathe([(0.1, 0.0), (0.13, 0.05), (0.12, 0.2), (0.0, 0.26)], "lamp_beacon", segments=8, caps=(True, False))
    bm.to_object("beacon", root, (0, 1.2, 0))
    return root


def arrow_sign():
    """The kit's layout: board 2.6 x 0.8 m around y = 1.6 on a post, chevrons on its -z face
    pointing +x, numbered from -x."""
    root = empty("arrow_sign")
    m = Mesh()
    m.box((-1.3, 1.2, -0.05), (1.3, 2.0, 0.05), "board_dark")
    m.box((-0.075, 0, -0.075), (0.075, 1.2, 0.075), "pole", faces="xXzZ")
    m.to_object("board", root)
    for i in range(4):
        x = -0.9 + 0.6 * i
        c = Mesh()
        z = -0.056
        # a chevron: two bars meeting at the point, toward +x
        pts = [(-0.15, 0.3, z), (0.05, 0.0, z), (-0.15, -0.3, z), (0.02, -0.3, z), (0.22, 0.0, z), (0.02, 0.3, z)]
        c.face(list(reversed(pts)), "arrow_lit")
        c.to_object(f"arrow_{i + 1}", root, (x, 1.6, 0))
    return root


def billboard():
    """The kit's layout: legs up to 2.5 m, a 6 x 3 m face above, facing +z."""
    root = empty("billboard")
    m = Mesh()
    for x in (-2.0, 2.0):
        m.box((x - 0.1, 0, -0.1), (x + 0.1, 2.55, 0.1), "pole", faces="xXzZ")
    m.box((-3.1, 2.45, -0.16), (3.1, 5.6, -0.06), "board_dark")
    m.box((-3.1, 2.45, -0.06), (3.1, 2.55, 0.06), "board_dark", faces="xXyYZ")
    m.box((-3.1, 5.5, -0.06), (3.1, 5.6, 0.06), "board_dark", faces="xXyYZ")
    m.to_object("frame", root)
    f = Mesh(uv=True)
    z = 0.0
    # u runs from the reader's left to right: the reader, facing -z, has +x on the left
    f.quad((3.0, 2.55, z), (3.0, 5.5, z), (-3.0, 5.5, z), (-3.0, 2.55, z), "billboard",
           uvs=[(0, 0), (0, 1), (1, 1), (1, 0)])
    f.to_object("face", root)
    return root


def hull_rings(length, beam, depth, deck_y, bow=0.35, stern=0.12, n=8):
    """Cross-sections of a boat's hull from stern to bow: (z, half-beam at deck, half-beam at the
    keel, keel depth)."""
    out = []
    for i in range(n + 1):
        u = i / n
        z = -length / 2 + length * u
        # wide in the middle, narrow to a point at the bow and a little at the stern
        taper = 1.0
        if u > 1 - bow:
            taper = math.cos((u - (1 - bow)) / bow * math.pi / 2)
        elif u < stern:
            taper = 0.75 + 0.25 * math.sin(u / stern * math.pi / 2)
        out.append((z, beam / 2 * max(taper, 0.02), beam / 2 * 0.45 * max(taper, 0.02), depth * (0.6 + 0.4 * taper)))
    return out


def boat_hull(m, length, beam, depth, deck_y, mat, deck_mat="deck", open_top=False):
    rings = []
    for z, half, keel_half, d in hull_rings(length, beam, depth, deck_y):
        rings.append([(keel_half * 0.3, deck_y - d, z), (keel_half, deck_y - d * 0.75, z), (half, deck_y, z),
                      (-half, deck_y, z), (-keel_half, deck_y - d * 0.75, z), (-keel_half * 0.3, deck_y - d, z)])
    # the sides: quads between consecutive sections, outside faces out
    for a, b in zip(rings, rings[1:]):
        for i in (0, 1, 3, 4, 5):
            j = (i + 1) % 6
            m.quad(a[i], a[j], b[j], b[i], mat)
    # the deck (or the floor inside an open boat), and the stern's transom
    for a, b in zip(rings, rings[1:]):
        if open_top:
            y = deck_y - depth * 0.55
            m.quad((a[3][0] * 0.8, y, a[3][2]), (b[3][0] * 0.8, y, b[3][2]), (b[2][0] * 0.8, y, b[2][2]),
                   (a[2][0] * 0.8, y, a[2][2]), deck_mat)
        else:
            m.quad(a[3], b[3], b[2], a[2], deck_mat)
    m.face(list(reversed(rings[0])), mat)


def boat_small():
    root = empty("boat_small")
    m = Mesh()
    boat_hull(m, 4.0, 1.5, 0.6, 0.35, "hull_red", "wood", open_top=True)
    # inside of the sides, and two thwarts to sit on
    for z in (-0.6, 0.5):
        m.box((-0.6, 0.1, z - 0.12), (0.6, 0.15, z + 0.12), "wood")
    m.to_object("hull", root)
    root["waterline"] = 0.0
    return root


def boat_motor():
    root = empty("boat_motor")
    m = Mesh()
    boat_hull(m, 7.0, 2.4, 1.1, 0.6, "sign_white", "deck")
    m.box((-0.9, 0.6, -1.6), (0.9, 1.9, 0.6), "sign_white")
    m.box((-0.95, 1.9, -1.8), (0.95, 2.0, 0.8), "hull")
    m.to_object("hull", root)
    g = Mesh()
    g.quad((0.91, 1.2, 0.5), (0.91, 1.75, 0.5), (0.91, 1.75, -1.4), (0.91, 1.2, -1.4), "glass_dark")
    g.quad((-0.91, 1.2, -1.4), (-0.91, 1.75, -1.4), (-0.91, 1.75, 0.5), (-0.91, 1.2, 0.5), "glass_dark")
    g.quad((0.8, 1.2, 0.61), (0.8, 1.75, 0.61), (-0.8, 1.75, 0.61), (-0.8, 1.2, 0.61), "glass_dark")
    g.to_object("glazing", root)
    return root


def ship_cargo():
    """The extra kit's layout: 40 m along z, the hull from 1 m under the water to 4 m above it,
    the bridge aft, containers on the deck."""
    root = empty("ship_cargo")
    m = Mesh()
    boat_hull(m, 40.0, 9.0, 5.0, 4.0, "hull", "deck")
    m.box((-3.5, 4.0, -16.5), (3.5, 9.0, -10.5), "sign_white")
    m.box((-4.0, 9.0, -16.8), (4.0, 9.3, -10.2), "hull")
    m.box((-0.5, 9.3, -14.5), (0.5, 12.0, -13.5), "stripe_red")
    colours = ["container_red", "container_blue", "container_green"]
    define("container_red", (0.65, 0.15, 0.1), 0.3, 0.6)
    define("container_blue", (0.1, 0.3, 0.6), 0.3, 0.6)
    define("container_green", (0.15, 0.45, 0.25), 0.3, 0.6)
    for r in range(3):
        for c in range(3):
            z0 = -8.0 + c * 6.2
            x0 = -3.6 + r * 2.44
            m.box((x0, 4.0, z0), (x0 + 2.34, 4.0 + 2.6 * (1 + (r + c) % 2), z0 + 6.0), colours[(r + 2 * c) % 3])
    m.to_object("hull", root)
    g = Mesh()
    g.quad((3.51, 7.4, -10.8), (3.51, 8.4, -10.8), (3.51, 8.4, -16.2), (3.51, 7.4, -16.2), "glass_dark")
    g.quad((-3.51, 7.4, -16.2), (-3.51, 8.4, -16.2), (-3.51, 8.4, -10.8), (-3.51, 7.4, -10.8), "glass_dark")
    g.quad((3.3, 7.4, -10.49), (3.3, 8.4, -10.49), (-3.3, 8.4, -10.49), (-3.3, 7.4, -10.49), "glass_dark")
    g.to_object("glazing", root)
    root["waterline"] = 0.0
    return root


def duck():
    """A duck, 0.4 m long, facing +z, with a waddling walk."""
    root = empty("duck")
    body = empty("duck_body", root, (0, 0, 0))
    m = Mesh()
    m.blob((0, 0.15, 0), 0.15, "duck_body", subdiv=2, scale=(0.85, 0.75, 1.35))
    m.blob((0, 0.2, -0.19), 0.06, "duck_body", subdiv=1, scale=(0.8, 0.6, 1.2))
    m.blob((0, 0.32, 0.15), 0.07, "duck_head", subdiv=2)
    m.box((-0.025, 0.3, 0.2), (0.025, 0.325, 0.27), "beak")
    m.to_object("duck", body, smooth_angle=60)
    key_rotation(body, "z", [(0, -8.0), (4, 0.0), (8, 8.0), (12, 0.0), (15, -8.0)], "walk")
    return root


def checkpoint_ring():
    """A glowing ring on the ground, 4.5 m across (the kit's checkpoint)."""
    root = empty("checkpoint_ring")
    m = Mesh()
    n = 24
    r0, r1, y = 1.9, 2.25, 0.06
    for i in range(n):
        a0, a1 = 2 * math.pi * i / n, 2 * math.pi * (i + 1) / n
        p = [(r0 * math.cos(a0), y, r0 * math.sin(a0)), (r1 * math.cos(a0), y, r1 * math.sin(a0)),
             (r1 * math.cos(a1), y, r1 * math.sin(a1)), (r0 * math.cos(a1), y, r0 * math.sin(a1))]
        m.face(list(reversed(p)), "arrow_lit")
    m.to_object("ring", root)
    return root


def container():
    """A shipping container, 2.44 x 2.6 x 12.2 m, its doors at -z."""
    root = empty("container")
    define("paint", (0.65, 0.15, 0.1), 0.3, 0.6)
    m = Mesh()
    m.box((-1.22, 0, -6.1), (1.22, 2.6, 6.1), "paint")
    # ribs along the sides, and the door bars
    for k in range(1, 12):
        z = -6.1 + k * 12.2 / 12
        for x, f in ((1.22, "X"), (-1.22, "x")):
            m.box((x - 0.02, 0.1, z - 0.06), (x + 0.02, 2.5, z + 0.06), "paint", faces=f + "zZ")
    for x in (-0.6, -0.2, 0.2, 0.6):
        m.box((x - 0.03, 0.1, -6.14), (x + 0.03, 2.5, -6.1), "metal", faces="xXz")
    m.to_object("box", root)
    return root


def crane():
    """A quay crane: the extra kit's layout, legs at z = -5 and +5, the boom reaching +x."""
    root = empty("crane")
    m = Mesh()
    h, reach = 24.0, 30.0
    for z in (-5, 5):
        for x in (-4, 4):
            m.box((x - 0.5, 0, z - 0.5), (x + 0.5, h, z + 0.5), "crane", faces="xXzZ")
        m.box((-4.5, h - 1.5, z - 0.5), (4.5, h, z + 0.5), "crane")
        m.box((-4.5, 3.0, z - 0.4), (4.5, 3.8, z + 0.4), "crane")
    m.box((-8, h, -1.2), (reach - 6, h + 1.2, 1.2), "crane")
    m.box((0.5, h - 3.0, -1.5), (3.5, h - 0.5, 1.5), "sign_white")
    m.box((-8, h + 1.2, -0.1), (-7.5, h + 5.0, 0.1), "crane")
    m.rod((-7.75, h + 5.0, 0), (reach - 6.5, h + 1.2, 0), 0.12, "pole", segments=4)
    m.to_object("crane", root)
    root["height"] = h
    return root


def buffer_stop():
    """The end of a track: a striped block, 3 x 1.4 x 1 m."""
    root = empty("buffer_stop")
    m = Mesh()
    m.box((-1.5, 0, -0.5), (1.5, 1.4, 0.3), "concrete")
    n = 6
    for i in range(n):
        x0, x1 = -1.5 + 3.0 * i / n, -1.5 + 3.0 * (i + 1) / n
        m.box((x0, 0.8, 0.3), (x1, 1.2, 0.5), "stripe_red" if i % 2 else "stripe_white",
              faces="yYZ" + ("x" if i == 0 else "") + ("X" if i == n - 1 else ""))
    m.to_object("block", root)
    return root


def stop_sign():
    """A bus stop's pole and flag, the flag facing +z and -z."""
    root = empty("stop_sign")
    m = Mesh()
    m.cylinder((0, 1.4, 0), 0.04, 2.8, "pole", axis="y", segments=6)
    m.box((0.04, 2.2, -0.03), (0.64, 2.75, 0.03), "sign_blue")
    m.box((0.06, 1.2, -0.05), (0.5, 1.9, -0.03), "sign_white", faces="xXyYz")
    m.to_object("pole", root)
    s = Mesh()
    # a reader facing -z has +x on the left, and one facing +z has it on the right
    for z, n in ((0.032, 1), (-0.032, -1)):
        x0 = 0.585 if n > 0 else 0.095
        pixel_text(s, "BUS", (x0, 2.62, z), (-n, 0, 0), (0, 1, 0), (0, 0, n), 0.028, "sign_white", depth=0.001)
    s.to_object("flag", root)
    return root


def station_clock():
    """A clock on a post, 3.2 m: two faces, toward +z and -z, the hands at ten past ten."""
    root = empty("station_clock")
    m = Mesh()
    m.lathe([(0.09, 0.0), (0.07, 0.3), (0.06, 2.75)], "pole", segments=8, caps=(False, True))
    m.lathe([(0.38, -0.07), (0.38, 0.07)], "pole", axis="z", centre=(0, 3.0, 0), segments=16, caps=(False, False))
    for z, n in ((0.071, 1), (-0.071, -1)):
        ring = [(0.36 * math.cos(2 * math.pi * k / 16), 3.0 + 0.36 * math.sin(2 * math.pi * k / 16), z)
                for k in range(16)]
        m.face(ring if n > 0 else list(reversed(ring)), "sign_white")
        for k in range(12):
            a = 2 * math.pi * k / 12
            cx, cy = 0.3 * math.cos(a), 3.0 + 0.3 * math.sin(a)
            sq = [(cx - 0.015, cy - 0.015, z + n * 0.002), (cx + 0.015, cy - 0.015, z + n * 0.002),
                  (cx + 0.015, cy + 0.015, z + n * 0.002), (cx - 0.015, cy + 0.015, z + n * 0.002)]
            m.face(sq if n > 0 else list(reversed(sq)), "board_dark")
        # the hands, as a reader of that face sees them: the hour toward ten, the minute toward two
        for length, width, hour in ((0.17, 0.025, 10), (0.27, 0.015, 2)):
            a = math.pi / 2 - 2 * math.pi * hour / 12
            dx, dy = math.cos(a) * -n, math.sin(a)  # the reader's right is -x on the +z face
            px, py = -dy * width, dx * width
            hand = [(px, 3.0 + py, z + n * 0.004), (dx * length + px, 3.0 + dy * length + py, z + n * 0.004),
                    (dx * length - px, 3.0 + dy * length - py, z + n * 0.004), (-px, 3.0 - py, z + n * 0.004)]
            (ax, ay, _), (bx, by, _), (cx, cy, _) = hand[:3]
            facing = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)  # > 0: counter-clockwise seen from +z
            m.face(hand if (facing > 0) == (n > 0) else list(reversed(hand)), "board_dark")
    m.to_object("clock", root)
    return root
