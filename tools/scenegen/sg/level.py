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


class Stop:
    """What Level.stop built: zone, reveal, carrier, marker, waiting, boarding (None where not
    asked for), and the stop's place and facing (pos, yaw)."""

    def __init__(self, **kw):
        self.zone = self.reveal = self.carrier = self.marker = self.waiting = self.boarding = None
        self.__dict__.update(kw)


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
        # Scene-level content (always shown), one group per level inside its region, so that two
        # levels sharing a region never clash on names: roads, buildings, street, night lights.
        self.world = day.region(region).add(Node(f"Level{self.number}"))
        self.lights = day.night_region(region).add(Node(f"Level{self.number}"))
        self.traffic = day.traffic.add(Node(f"Level{self.number}"))
        self._wp = 0
        a = day.arrays
        self.obj = _Slot(a, "obj", index)
        self.passenger = _Slot(a, "passenger", index)
        self.skip = _Slot(a, "skip", index)
        self.cameraa = _Slot(a, "cameraa", index)
        self.player = _Slot(a, "player", index)
        self.manager = _Slot(a, "manager", index)

    @property
    def gm(self):
        """The GameManager host: the target of script cues and skip bindings."""
        return self.day.gm

    @property
    def bus(self):
        return self.day.bus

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

    def shared_stop(self, spec):
        """The lane of a shared stop's stretch of road (sg/shared.py) and the stop's distance
        along it: `lane, d = lv.shared_stop(shared.STOP9)`; its marker, shelter and riders exist
        already, so build only this level's zones there (lv.stop(..., shelter=False))."""
        if spec["region"] != self.region:
            raise ValueError(f"level {self.number} is not in region {spec['region']}")
        z0 = spec["z"]
        return self.lane([(0, z0 - 60), (0, z0 + 60)]), 60.0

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

    def waypoints(self, lane, d0, d1, step=40.0):
        """Route points along a lane from d0 to d1 (both included): at most `step` metres apart
        on the straight, and closer through the bends (one every 12 m within 20 m of a corner)."""
        corners = lane.corners()
        d = d0
        while d < d1 - 1e-6:
            self.waypoint(lane.at(d)[0])
            near = any(abs(d - c) < 20 for c in corners)
            nxt = d + (12.0 if near else step)
            # Do not run past a bend on a long step.
            for c in corners:
                if d + 12.0 <= c - 20 < nxt:
                    nxt = c - 20
            d = min(nxt, d1) if nxt < d1 - 6 else d1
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

    def parked(self, node):
        """A parked car or other street vehicle at scene level (always shown)."""
        return self.traffic.add(node)

    def high_detail(self, node):
        self.day.arrays.highdevice.append(node)
        return node


    def stop(self, name, lane, d, tag, parent=None, cues=None, carrier=None, reveals=None, marker=None,
             waiting=0, waiting_parent=None, boarding=0, shelter=True, seed=0):
        """A stop `d` metres along `lane`, for a zone tagged `tag` ("Pick", "Pick_second", "Drop"):

        - the tagged zone (with its ground mark as child 0) under `parent` (default: the level root);
        - with `cues` (a list of kit.cue), a hidden cue carrier (named `carrier`, default
          "<name>Cues") under the root, and a reveal zone of the same place and size that shows it;
          or with `reveals`, a reveal zone that shows that object (a stage group);
        - with `marker` = k, dummy_pos[k] on the stop;
        - a shelter on the kerb (scene level);
        - `waiting` riders standing at the shelter (shown; under `waiting_parent`, default the root);
        - `boarding` riders walking from the kerb to the door of the bus standing on the stop
          (hidden until a script shows them), with their own camera."""
        pos, yaw = lane.at(d)
        parent = parent or self.root
        zone = parent.add(kit.stop_zone(name, pos, yaw, tag))
        st = Stop(zone=zone, pos=pos, yaw=yaw)
        if cues is not None:
            st.carrier = self.root.add(kit.carrier(carrier or name + "Cues", cues))
            reveals = st.carrier
        if reveals is not None:
            st.reveal = parent.add(kit.reveal(name + "Reveal", zone, reveals))
        if marker is not None:
            st.marker = self.marker(marker, pos, yaw)
        if shelter:
            self.world.add(kit.shelter(name + "Shelter", lane.at(d + 3, right=lane.right + 5.5)[0], yaw))
        if waiting:
            spots = [lane.at(d + 1 + 1.3 * i, right=lane.right + 4.9 + 0.6 * (i % 2))[0] + [yaw - 90]
                     for i in range(waiting)]
            st.waiting = (waiting_parent or self.root).add(kit.crowd(name + "Waiting", spots, seed=seed))
        if boarding:
            st.boarding = self.root.add(kit.walkers(name + "Boarding", kit.boarding_routes(pos, yaw, boarding), seed=seed,
                                                          sits=True))
            st.boarding.add(kit.camera("Camera", lane.at(d + 15, right=lane.right + 7, y=2.5)[0],
                                       look_at=kit.door_point(pos, yaw, out=1, y=1.2)))
        return st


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
