"""What a level file gets to build with: its root, its region, its route, and the game's arrays.

A level file (levels/levelNN.py) defines

    TITLE = "..."
    def build(lv):   # lv is a Level
        ...

and fills what its scripts use: `lv.obj[13] = node`, `lv.passenger[3] = node`,
`lv.marker(2, pos, yaw)` for dummy_pos[2], `lv.player["Bus_go3_1"] = vehicle`, and so on. Anything a
level leaves out that its scripts need is built as a placeholder of the right kind (and reported),
so the scene always validates.
"""
from .core import Node
from . import kit

REGION_SPACING = 2000.0


class Arrays:
    """The GameManager arrays and the Player/GameManager single fields, filled by the levels."""

    def __init__(self):
        self.obj = {}
        self.passenger = {}
        self.dummy_pos = {}
        self.skip = {}
        self.cameraa = {}
        self.player = {}   # Player fields (Bus_go3_1, checkpoints_3, traffic, studends, ...)
        self.manager = {}  # GameManager single fields (passengStand_1, comingBus, doorR_1, ...)
        self.partiocles = {}
        self.strtpos = {}
        self.highdevice = []
        self.owner = {}    # (array, index) -> level index that set it


class Level:
    def __init__(self, day, index, region):
        self.day = day
        self.index = index
        self.number = index + 1
        self.region = region
        self.x0 = REGION_SPACING * region
        self.root = Node(f"Level{self.number}", active=False)
        self.approach = self.root.add(Node("Approach"))
        self.route = self.root.add(Node("Route"))
        # Scene-level content of the region (always shown): roads, buildings, street.
        self.world = day.region(region)
        self.lights = day.night_region(region)
        self._wp = 0
        a = day.arrays
        self.obj = _Slot(a, "obj", index)
        self.passenger = _Slot(a, "passenger", index)
        self.skip = _Slot(a, "skip", index)
        self.cameraa = _Slot(a, "cameraa", index)
        self.player = _Slot(a, "player", index)
        self.manager = _Slot(a, "manager", index)

    # Places ---------------------------------------------------------------------------------
    def at(self, x, z, y=0.0):
        """A point of this level's region: x metres right of the region's axis, z along it."""
        return [self.x0 + x, y, z]

    def lane(self, points, right=2.0):
        """A driving lane along region points (x, z), `right` metres right of the centre line."""
        return kit.Lane([(self.x0 + x, z) for x, z in points], right)

    def road(self, name, points, **kw):
        """A scene-level road of this region along region points (x, z); returns its Lane."""
        self.world.add(kit.road(name, [(self.x0 + x, z) for x, z in points], **kw))
        return self.lane(points)

    def start(self, pos, yaw):
        """strtpos[this level]: where the bus stands at the level start."""
        m = kit.marker(f"Start{self.number}", pos, yaw)
        self.day.markers.add(m)
        self.day.arrays.strtpos[self.index] = m
        return m

    def marker(self, k, pos, yaw):
        """dummy_pos[k]: where a script puts the bus's origin."""
        m = kit.marker(f"dummy_pos_{k:02d}", pos, yaw)
        self.day.markers.add(m)
        self.day.set("dummy_pos", k, m, self.index)
        return m

    def waypoint(self, pos):
        """The next point of the autopilot's route (Levels[i]/Route)."""
        self.route.add(Node(f"W{self._wp:02d}", pos=[pos[0], 0, pos[2]]))
        self._wp += 1

    def waypoints(self, lane, d0, d1, step=20.0):
        """Route points every `step` metres along a lane from d0 to d1 (both included)."""
        d = d0
        while d < d1 - 1e-6:
            self.waypoint(lane.at(d)[0])
            d += step
        self.waypoint(lane.at(d1)[0])

    def particles(self, pos):
        """Partiocles[this level]: the goal's celebration, hidden until "Complete"."""
        p = self.root.add(kit.confetti("Celebration", pos))
        self.day.arrays.partiocles[self.index] = p
        return p

    def checkpoints(self, lane, d0, d1, step=60.0):
        """checkpoints_N of this level: a ring chain inside the level root (hidden)."""
        g = self.root.add(kit.checkpoint_chain(f"checkpoints_{self.number}", lane, d0, d1, step))
        self.player[f"checkpoints_{self.number}"] = g
        return g

    def high_detail(self, node):
        self.day.arrays.highdevice.append(node)
        return node


class _Slot:
    """lv.obj[13] = node records the entry and which level set it."""

    def __init__(self, arrays, name, level):
        self.arrays, self.name, self.level = arrays, name, level

    def __setitem__(self, key, node):
        table = getattr(self.arrays, self.name)
        if key in table and table[key] is not node:
            raise ValueError(f"{self.name}[{key}] set twice (levels {self.arrays.owner[(self.name, key)] + 1}"
                             f" and {self.level + 1})")
        table[key] = node
        self.arrays.owner[(self.name, key)] = self.level

    def __getitem__(self, key):
        return getattr(self.arrays, self.name)[key]

    def __contains__(self, key):
        return key in getattr(self.arrays, self.name)
