"""Buildings: facades with doors, windows, roofs and shop fronts, in several styles.

Each stands on its footprint's centre, its street front facing +z, its width along x. Walls and
roofs carry UVs in metres so that the renderer's own textures (brick, render, tiles) can go on them.
Some windows are lit at night: those are a node of their own, `windows_night`.
"""
import math

from kit import Mesh, define, empty, pixel_text

define("wall_brick", (0.62, 0.3, 0.22), 0.0, 0.9)
define("wall_render", (0.9, 0.85, 0.72), 0.0, 0.9)
define("wall_concrete", (0.66, 0.66, 0.64), 0.0, 0.9)
define("wall_panel", (0.3, 0.34, 0.38), 0.4, 0.5)
define("roof_tiles", (0.45, 0.22, 0.16), 0.0, 0.85)
define("roof_slate", (0.28, 0.3, 0.34), 0.0, 0.8)
define("roof_flat", (0.35, 0.35, 0.36), 0.0, 0.95)
define("glass_window", (0.2, 0.26, 0.32), 0.3, 0.15)
define("window_night", (0.2, 0.26, 0.32), 0.3, 0.15, (1.0, 0.82, 0.5))
define("frame_white", (0.9, 0.9, 0.88), 0.0, 0.6)
define("door", (0.35, 0.18, 0.1), 0.0, 0.7)
define("door_blue", (0.1, 0.2, 0.45), 0.0, 0.6)
define("door_green", (0.1, 0.35, 0.2), 0.0, 0.6)
define("stone", (0.75, 0.72, 0.66), 0.0, 0.85)
define("fascia_red", (0.7, 0.1, 0.1), 0.0, 0.5)
define("fascia_green", (0.1, 0.45, 0.25), 0.0, 0.5)
define("fascia_blue", (0.1, 0.25, 0.6), 0.0, 0.5)
define("fascia_yellow", (0.9, 0.7, 0.1), 0.0, 0.5)
define("awning", (0.85, 0.25, 0.2), 0.0, 0.8)
define("awning_green", (0.2, 0.5, 0.3), 0.0, 0.8)
define("letters", (0.95, 0.95, 0.92), 0.0, 0.5)

# which way each side faces: (name, outward normal, along-wall direction seen from outside)
SIDES = {"front": ((0, 0, 1), (1, 0, 0)), "back": ((0, 0, -1), (-1, 0, 0)),
         "right": ((1, 0, 0), (0, 0, -1)), "left": ((-1, 0, 0), (0, 0, 1))}


class Facade:
    """Collects a building's parts: walls, roof, windows (day and night), doors, shop fronts."""

    def __init__(self, name, width, height, depth, wall):
        self.name, self.w, self.h, self.d, self.wall = name, width, height, depth, wall
        self.walls = Mesh(uv=True)
        self.roof = Mesh(uv=True)
        self.windows = Mesh()
        self.night = Mesh()
        self.doors = Mesh()
        self.shop = Mesh()
        self.count = 0
        self.walls.box((-width / 2, 0, -depth / 2), (width / 2, height, depth / 2), wall, faces="xXzZ", uv_scale=1.0)

    def point(self, side, u, y, out=0.0):
        """A point on a wall: u metres along it from its middle (as seen from outside), y up,
        `out` metres in front of it."""
        n, a = SIDES[side]
        return (n[0] * (self.w / 2 * abs(n[0]) + out) + a[0] * u, y, n[2] * (self.d / 2 * abs(n[2]) + out) + a[2] * u)

    def rect(self, mesh, side, u0, u1, y0, y1, mat, out=0.02):
        p = self.point
        mesh.quad(p(side, u0, y0, out), p(side, u1, y0, out), p(side, u1, y1, out), p(side, u0, y1, out), mat)

    def block(self, mesh, side, u0, u1, y0, y1, depth, mat, out=0.0):
        """A shallow box standing out of a wall (sills, fascias, frames): its outer face and its
        top, bottom and ends."""
        p = self.point
        a0, a1 = out, out + depth
        q = lambda u, y, o: p(side, u, y, o)  # noqa: E731
        mesh.quad(q(u0, y0, a1), q(u1, y0, a1), q(u1, y1, a1), q(u0, y1, a1), mat)
        mesh.quad(q(u0, y1, a1), q(u1, y1, a1), q(u1, y1, a0), q(u0, y1, a0), mat)
        mesh.quad(q(u0, y0, a0), q(u1, y0, a0), q(u1, y0, a1), q(u0, y0, a1), mat)
        mesh.quad(q(u0, y0, a0), q(u0, y0, a1), q(u0, y1, a1), q(u0, y1, a0), mat)
        mesh.quad(q(u1, y0, a1), q(u1, y0, a0), q(u1, y1, a0), q(u1, y1, a1), mat)

    def window(self, side, u, y, w=1.1, h=1.35, sill=True, lit=None):
        """A window centred at u with its bottom at y; every third or so is lit at night."""
        self.count += 1
        lit = (self.count * 7 + len(side)) % 3 == 0 if lit is None else lit
        self.rect(self.night if lit else self.windows, side, u - w / 2, u + w / 2, y, y + h,
                  "window_night" if lit else "glass_window", out=0.015)
        if sill:
            self.block(self.walls, side, u - w / 2 - 0.08, u + w / 2 + 0.08, y - 0.08, y, 0.1, "stone")

    def row(self, side, y, count, w=1.1, h=1.35, margin=1.2, sill=True, skip=()):
        length = self.w if side in ("front", "back") else self.d
        if count < 1:
            return
        step = (length - 2 * margin) / count
        for i in range(count):
            if i in skip:
                continue
            u = -length / 2 + margin + step * (i + 0.5)
            self.window(side, u, y, w, h, sill)

    def door(self, side, u, w=1.0, h=2.1, mat="door", step=True):
        self.rect(self.doors, side, u - w / 2, u + w / 2, 0.0 if not step else 0.15, h, mat, out=0.02)
        self.block(self.walls, side, u - w / 2 - 0.1, u + w / 2 + 0.1, h, h + 0.12, 0.08, "stone")
        if step:
            self.block(self.walls, side, u - w / 2 - 0.15, u + w / 2 + 0.15, 0.0, 0.15, 0.35, "stone")

    def shopfront(self, u0, u1, fascia, text, awning=None, top=3.2):
        """A ground-floor shop: big glass, a glazed door, a coloured fascia with the shop's name
        and, with `awning`, a sloping canopy over the pavement."""
        s = "front"
        self.block(self.shop, s, u0, u1, 0.0, 0.45, 0.06, "trim")
        self.rect(self.night, s, u0 + 0.15, u1 - 1.4, 0.45, top - 0.6, "window_night", out=0.03)
        self.rect(self.doors, s, u1 - 1.25, u1 - 0.2, 0.0, top - 0.6, "glass_window", out=0.03)
        self.block(self.shop, s, u0, u0 + 0.15, 0.0, top - 0.6, 0.1, "trim")
        self.block(self.shop, s, u1 - 1.4, u1 - 1.25, 0.0, top - 0.6, 0.1, "trim")
        self.block(self.shop, s, u1 - 0.2, u1, 0.0, top - 0.6, 0.1, "trim")
        self.block(self.shop, s, u0 - 0.1, u1 + 0.1, top - 0.6, top, 0.18, fascia)
        px = 0.07
        width = len(text) * 6 * px - px
        um = (u0 + u1) / 2
        # read from the street: the reader's right is the game's -x
        o = self.point(s, um + width / 2, top - 0.08, 0.18)
        pixel_text(self.shop, text, o, (-1, 0, 0), (0, 1, 0), (0, 0, 1), px, "letters", depth=0.005)
        if awning:
            p = self.point
            y0, y1 = top - 0.75, top - 0.62
            self.shop.quad(p(s, u0, y0, 1.3), p(s, u1, y0, 1.3), p(s, u1, y1, 0.2), p(s, u0, y1, 0.2), awning)
            self.shop.quad(p(s, u0, y0 - 0.3, 1.3), p(s, u1, y0 - 0.3, 1.3), p(s, u1, y0, 1.3), p(s, u0, y0, 1.3),
                           awning)

    def flat_roof(self, parapet=0.5, mat="roof_flat", coping="stone"):
        w, d, h = self.w / 2, self.d / 2, self.h
        self.roof.box((-w, h - 0.01, -d), (w, h, d), mat, faces="Y", uv_scale=1.0)
        if parapet:
            t = 0.25
            top = h + parapet
            for lo, hi in (((-w, h, d - t), (w, top, d)), ((-w, h, -d), (w, top, -d + t)),
                           ((-w, h, -d + t), (-w + t, top, d - t)), ((w - t, h, -d + t), (w, top, d - t))):
                self.roof.box(lo, hi, self.wall, faces="xXzZ", uv_scale=1.0)
            self.roof.box((-w - 0.05, h + parapet, -d - 0.05), (w + 0.05, h + parapet + 0.08, d + 0.05), coping,
                          faces="xXyYzZ")

    def pitched_roof(self, rise, overhang=0.3, mat="roof_tiles", ridge_along_x=True):
        """A roof of two slopes meeting at a ridge along x, gable walls at the ends."""
        w, d, h = self.w / 2 + overhang, self.d / 2 + overhang, self.h
        r = self.roof
        top = h + rise
        # slopes, UVs in metres along x and up the slope
        slope = math.hypot(d, rise)
        r.quad((-w, h, d), (w, h, d), (w, top, 0), (-w, top, 0), mat,
               uvs=[(-w, 0), (w, 0), (w, slope), (-w, slope)])
        r.quad((w, h, -d), (-w, h, -d), (-w, top, 0), (w, top, 0), mat,
               uvs=[(w, 0), (-w, 0), (-w, slope), (w, slope)])
        # undersides of the overhang
        r.quad((-w, h - 0.02, d), (-w, h - 0.02, self.d / 2), (w, h - 0.02, self.d / 2), (w, h - 0.02, d), "trim")
        r.quad((w, h - 0.02, -d), (w, h - 0.02, -self.d / 2), (-w, h - 0.02, -self.d / 2), (-w, h - 0.02, -d), "trim")
        # the gables
        gw = self.w / 2
        gd = self.d / 2
        grise = rise * gd / d
        for x, sign in ((gw, 1), (-gw, -1)):
            pts = [(x, h, -gd), (x, h + grise, 0), (x, h, gd)]
            if sign < 0:
                pts.reverse()
            uv = [(p[2] * sign, p[1]) for p in pts]
            self.walls.face(pts, self.wall, uvs=uv)

    def chimney(self, x, z, h):
        self.roof.box((x - 0.35, self.h, z - 0.3), (x + 0.35, h, z + 0.3), self.wall, uv_scale=1.0)
        self.roof.box((x - 0.4, h, z - 0.35), (x + 0.4, h + 0.12, z + 0.35), "stone")

    def finish(self, extras=None):
        root = empty(self.name)
        self.walls.to_object("walls", root)
        self.roof.to_object("roof", root)
        self.windows.to_object("windows", root)
        self.night.to_object("windows_night", root)
        self.doors.to_object("doors", root)
        if self.shop.bm.faces:
            self.shop.to_object("shopfront", root)
        else:
            self.shop.bm.free()
        root["width"] = self.w
        root["height"] = self.h
        root["depth"] = self.d
        for k, v in (extras or {}).items():
            root[k] = v
        return root


def terrace():
    """Three brick terrace houses under one tiled roof: a door and a bay of windows each."""
    f = Facade("building_terrace", 14.0, 6.2, 10.0, "wall_brick")
    unit = 14.0 / 3
    for k, mat in enumerate(("door_blue", "door", "door_green")):
        u = -7.0 + unit * (k + 0.5)
        f.door("front", u - 1.1, mat=mat)
        f.window("front", u + 0.9, 0.9, w=1.5, h=1.4)
        f.window("front", u - 1.1, 3.4, w=1.0, h=1.3)
        f.window("front", u + 0.9, 3.4, w=1.2, h=1.3)
        f.window("back", -u, 0.9, w=1.2, h=1.3)
        f.window("back", -u, 3.4, w=1.0, h=1.2)
    for side in ("left", "right"):
        f.window(side, 0.0, 3.4, w=0.8, h=1.0)
    f.pitched_roof(2.6)
    for x in (-7.0 + unit, -7.0 + 2 * unit):
        f.chimney(x, 0.0, 6.2 + 3.1)
    return f.finish()


def townhouse():
    """A rendered three-floor town house with a cornice and a flat roof."""
    define("wall_render", (0.55, 0.68, 0.8), 0.0, 0.9)
    f = Facade("building_townhouse", 16.0, 10.0, 11.0, "wall_render")
    f.door("front", 0.0, w=1.4, h=2.5)
    f.row("front", 0.9, 5, skip=(2,))
    f.row("front", 3.9, 5)
    f.row("front", 6.9, 5)
    for y in (0.9, 3.9, 6.9):
        f.row("back", y, 4)
        f.row("left", y, 3)
        f.row("right", y, 3)
    # a stone band between the floors and the cornice
    for side in ("front", "back"):
        f.block(f.walls, side, -8.0, 8.0, 3.3, 3.45, 0.06, "stone")
    f.flat_roof(parapet=0.7, coping="frame_white")
    return f.finish()


def shops():
    """Three shops under two floors of flats, in brick, with a slate roof."""
    f = Facade("building_shops", 18.0, 8.0, 11.0, "wall_brick")
    names = (("fascia_red", "BAKERY", "awning"), ("fascia_green", "CAFE", "awning_green"),
             ("fascia_blue", "NEWS", None))
    for k, (fascia, text, aw) in enumerate(names):
        u0 = -9.0 + 6.0 * k + 0.25
        f.shopfront(u0, u0 + 5.5, fascia, text, aw)
    for y in (3.9, 6.0):
        f.row("front", y, 6, h=1.2)
        f.row("back", y, 5, h=1.2)
    f.door("back", -6.0)
    for side in ("left", "right"):
        f.row(side, 3.9, 2, h=1.2)
    f.pitched_roof(2.4, mat="roof_slate")
    f.chimney(-4.5, -1.0, 8.0 + 2.6)
    return f.finish()


def office():
    """A concrete office block: ribbon windows floor by floor, a glazed entrance."""
    f = Facade("building_office", 20.0, 18.0, 13.0, "wall_concrete")
    floors = 5
    fh = 18.0 / floors
    for k in range(floors):
        y = k * fh + 1.0
        for side, length in (("front", 20.0), ("back", 20.0), ("left", 13.0), ("right", 13.0)):
            if side == "front" and k == 0:
                f.rect(f.doors, side, -2.0, 2.0, 0.0, 2.8, "glass_window", out=0.03)
                f.block(f.walls, side, -2.4, 2.4, 2.8, 3.2, 1.2, "wall_panel")
                for u0, u1 in ((-9.0, -3.0), (3.0, 9.0)):
                    lit = (k + u0 > 0)
                    f.rect(f.night if lit else f.windows, side, u0, u1, y, y + 1.6,
                           "window_night" if lit else "glass_window", out=0.015)
                continue
            # one long band per floor, split in two so that one half can be lit
            h = length / 2 - 0.8
            lit_first = (k * 3 + len(side)) % 2 == 0
            for i, (u0, u1) in enumerate(((-h, -0.1), (0.1, h))):
                lit = lit_first if i == 0 else (k + len(side)) % 3 == 0
                f.rect(f.night if lit else f.windows, side, u0, u1, y, y + 1.7,
                       "window_night" if lit else "glass_window", out=0.015)
            f.block(f.walls, side, -length / 2, length / 2, y - 0.15, y, 0.12, "stone")
    f.flat_roof(parapet=0.4)
    f.roof.box((-3, 18.0, -2), (3, 20.2, 2), "wall_concrete", faces="xXYzZ", uv_scale=1.0)  # plant room
    return f.finish()


def tower():
    """A glass tower: a curtain wall of glass bands between dark panels, floor by floor."""
    f = Facade("building_tower", 16.0, 26.0, 13.0, "wall_panel")
    floors = 8
    fh = 26.0 / floors
    for k in range(floors):
        y = k * fh + 0.35
        for side, length in (("front", 16.0), ("back", 16.0), ("left", 13.0), ("right", 13.0)):
            if side == "front" and k == 0:
                f.rect(f.doors, side, -3.0, 3.0, 0.0, 2.9, "glass_window", out=0.03)
                f.block(f.walls, side, -3.5, 3.5, 2.9, 3.15, 1.5, "frame_white")
                continue
            thirds = [(-length / 2 + 0.3, -length / 6), (-length / 6 + 0.15, length / 6 - 0.15),
                      (length / 6, length / 2 - 0.3)]
            for i, (u0, u1) in enumerate(thirds):
                lit = (k * 5 + i * 3 + len(side)) % 4 == 0
                f.rect(f.night if lit else f.windows, side, u0, u1, y, y + fh - 0.7,
                       "window_night" if lit else "glass_window", out=0.015)
    f.flat_roof(parapet=0.9, coping="frame_white")
    return f.finish()


def row():
    """A single-storey row of four shops with a flat roof."""
    f = Facade("building_row", 22.0, 5.0, 11.0, "wall_render")
    names = (("fascia_yellow", "PIZZA", "awning"), ("fascia_blue", "SHOES", None),
             ("fascia_red", "BOOKS", "awning_green"), ("fascia_green", "FRUIT", "awning_green"))
    for k, (fascia, text, aw) in enumerate(names):
        u0 = -11.0 + 5.5 * k + 0.2
        f.shopfront(u0, u0 + 5.1, fascia, text, aw, top=3.6)
    f.row("back", 1.0, 4, h=1.2)
    f.door("back", 8.5)
    f.flat_roof(parapet=0.6)
    return f.finish()
