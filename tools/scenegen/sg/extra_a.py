"""Small additions used by levels 4, 5 and 7 (kept apart from the shared kit while it changes)."""
import math


def clear_around(group, points, radius=9.0, prefixes=("T",)):
    """Removes the dressing's trees (children named T..., also inside its "Detail" group) that stand
    within `radius` metres of any of the given (x, y, z) points, so riders walking to a bus door
    never walk through a trunk. Returns how many went."""
    gone = 0
    for holder in [group] + [c for c in group.children if c.name == "Detail"]:
        keep = []
        for c in holder.children:
            near = c.pos is not None and any(
                math.hypot(c.pos[0] - p[0], c.pos[2] - p[2]) < radius for p in points)
            if near and c.name.startswith(prefixes):
                c.parent = None
                gone += 1
            else:
                keep.append(c)
        holder.children = keep
    return gone

