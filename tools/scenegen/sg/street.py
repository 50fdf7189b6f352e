"""Street dressing along a road: buildings, trees and lamps on both sides, kept clear of roads."""
import math

from . import kit
from .core import Node, offset

BUILDINGS = [("house_cream", (14, 7, 10)), ("house_blue", (16, 10, 11)), ("house_brick", (18, 8, 11)),
             ("office_grey", (20, 18, 13)), ("office_glass", (16, 26, 13)), ("house_cream", (22, 6, 11))]


def _seg_dist(p, a, b):
    ax, az = a
    bx, bz = b
    dx, dz = bx - ax, bz - az
    L = dx * dx + dz * dz
    t = 0 if L == 0 else max(0, min(1, ((p[0] - ax) * dx + (p[1] - az) * dz) / L))
    return math.hypot(p[0] - ax - t * dx, p[1] - az - t * dz)


def clear_of(p, roads, margin):
    for pts in roads:
        for i in range(len(pts) - 1):
            if _seg_dist(p, pts[i], pts[i + 1]) < margin:
                return False
    return True


def dress(lv, name, lane, d0, d1, roads, keep_clear=(), step=34.0, seed=0, lamps=True, buildings=True):
    """Dresses both sides of `lane`'s road from d0 to d1 metres. `roads` lists every road of the
    region as world (x, z) polylines (nothing is put on them); `keep_clear` lists distances
    along the lane where nothing goes (stops, junctions). Returns the group (scene level)."""
    g = lv.world.add(Node(name))
    lights = lv.lights
    detail = lv.high_detail(g.add(Node("Detail")))
    d = d0
    i = seed
    while d <= d1:
        if any(abs(d - k) < 14 for k in keep_clear):
            d += step
            i += 1
            continue
        (x, z), yaw = kit.along(lane.points, d)
        for side in (-1, 1):
            i += 1
            mat, (frontage, height, depth) = BUILDINGS[i % len(BUILDINGS)]
            # The block's local z runs along the road: its size is depth (x) by frontage (z).
            setback = 7.5 + depth / 2 + 2
            p = offset((x, 0, z), yaw, right=side * setback)
            if buildings and clear_of((p[0], p[2]), roads, math.hypot(depth, frontage) / 2 + 4):
                # Its windows light up at night by themselves (the models' night windows).
                g.add(kit.building(f"B{i:03d}", [p[0], 0, p[2]], yaw, (depth, height, frontage), mat, front=-side))
            t = offset((x, 0, z), yaw, ahead=step / 2, right=side * 6.0)
            if (i // 2) % 2 == 1 and clear_of((t[0], t[2]), roads, 4.5):
                (detail if i % 2 else g).add(kit.tree(f"T{i:03d}", [t[0], 0, t[2]], 5.5 + (i % 3),
                                                     "leaves" if i % 2 else "leaves_dark"))
            if lamps and (i // 2) % 2 == 0 and side == ((i // 4) % 2) * 2 - 1:
                lp = offset((x, 0, z), yaw, ahead=-step / 4, right=side * 5.2)
                if clear_of((lp[0], lp[2]), roads, 4.5):
                    ly = yaw + (0 if side > 0 else 180)
                    g.add(kit.lamp_post(f"L{i:03d}", [lp[0], 0, lp[2]], ly))
                    lights.add(kit.lamp_light(f"{name}_L{i:03d}", [lp[0], 0, lp[2]], ly))
        d += step
    return g
