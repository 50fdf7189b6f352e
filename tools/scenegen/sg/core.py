"""Scene objects as Python values, and their deterministic JSON form.

A scene is a tree of `Node`s. Fields that name other objects hold the `Node` itself (or `Comp(node,
"Text")` for one of its components); paths are worked out only when the scene is written, so a
prefab never needs to know where it will end up in the tree.
"""
import json
import math


class Comp:
    """A reference to a component of a node: written as "/path#Type"."""

    def __init__(self, node, type_):
        self.node, self.type = node, type_


class Node:
    def __init__(self, name, pos=None, rot=None, scale=None, tag=None, active=True, comps=None):
        if not name or any(c in name for c in "/#:"):
            raise ValueError(f"bad object name {name!r}")
        self.name = name
        self.pos = pos
        self.rot = rot
        self.scale = scale
        self.tag = tag
        self.active = active
        self.comps = list(comps or [])
        self.children = []
        self.parent = None

    # Building -------------------------------------------------------------------------------
    def add(self, child):
        """Adds a child (a Node, or a list of them) and returns it."""
        if isinstance(child, (list, tuple)):
            for c in child:
                self.add(c)
            return child
        if child.parent is not None:
            raise ValueError(f"{child.name} already has a parent ({child.parent.path()})")
        if any(c.name == child.name for c in self.children):
            raise ValueError(f"two children named {child.name!r} under {self.path()}")
        child.parent = self
        self.children.append(child)
        return child

    def group(self, name, pos=None, rot=None, active=True, tag=None):
        """Adds and returns an empty child."""
        return self.add(Node(name, pos=pos, rot=rot, active=active, tag=tag))

    def comp(self, type_, **fields):
        """Adds a component; returns the node, so calls chain."""
        d = {"type": type_}
        d.update({k: v for k, v in fields.items() if v is not None})
        self.comps.append(d)
        return self

    def child(self, name):
        for c in self.children:
            if c.name == name:
                return c
        raise KeyError(f"{self.path()} has no child {name!r}")

    def path(self):
        parts = []
        n = self
        while n is not None and not getattr(n, "is_root", False):
            parts.append(n.name)
            n = n.parent
        return "/" + "/".join(reversed(parts))

    def walk(self):
        yield self
        for c in self.children:
            yield from c.walk()


class Scene:
    """The top of a scene file: its objects, templates, own materials and lighting."""

    def __init__(self, name, ambient=1.0, sky=None):
        self.name = name
        self.root = Node("root")
        self.root.is_root = True
        self.templates = Node("templates")
        self.templates.is_root = True
        self.ambient = ambient
        self.sky = sky
        self.materials = {}

    def add(self, node):
        return self.root.add(node)

    def count(self):
        return sum(1 for c in self.root.children for _ in c.walk())

    def to_json(self):
        templates = {id(n) for c in self.templates.children for n in c.walk()}
        doc = {"ambient_intensity": num(self.ambient)}
        if self.sky:
            doc["sky"] = self.sky
        if self.materials:
            doc["materials"] = {k: self.materials[k] for k in sorted(self.materials)}
        if self.templates.children:
            doc["templates"] = [_node(c, templates) for c in self.templates.children]
        doc["objects"] = [_node(c, templates) for c in self.root.children]
        return dumps_scene(doc)


def num(x):
    """Fixed formatting: at most 3 decimals, integers without a point."""
    if isinstance(x, bool):
        return x
    if isinstance(x, int):
        return x
    r = round(float(x), 3)
    if r == 0:
        return 0
    if r == int(r) and abs(r) < 1e15:
        return int(r)
    return r


def _ref(node, templates):
    if id(node) in templates:
        # Only template roots are named from outside; paths inside a template stay relative to it.
        top = node
        while top.parent is not None and not getattr(top.parent, "is_root", False):
            top = top.parent
        if top is not node:
            raise ValueError(f"reference into template {top.name} must name the template itself")
        return "template:" + node.name
    if node.parent is None:
        raise ValueError(f"reference to {node.name!r}, which was never added to the scene")
    return node.path()


def _value(v, templates):
    if isinstance(v, Node):
        return _ref(v, templates)
    if isinstance(v, Comp):
        return _ref(v.node, templates) + "#" + v.type
    if isinstance(v, (list, tuple)):
        return [_value(x, templates) for x in v]
    if isinstance(v, dict):
        return {k: _value(x, templates) for k, x in v.items()}
    if isinstance(v, (int, float)):
        return num(v)
    return v


def _node(n, templates):
    d = {"name": n.name}
    if n.tag:
        d["tag"] = n.tag
    if not n.active:
        d["active"] = False
    if n.pos is not None and any(num(x) != 0 for x in n.pos):
        d["position"] = [num(x) for x in n.pos]
    if n.rot is not None and any(num(x) != 0 for x in n.rot):
        d["rotation"] = [num(x) for x in n.rot]
    if n.scale is not None:
        d["scale"] = [num(x) for x in n.scale]
    if n.comps:
        d["components"] = [_value(c, templates) for c in n.comps]
    if n.children:
        d["children"] = [_node(c, templates) for c in n.children]
    return d


def dumps(doc):
    return json.dumps(doc, indent=1, ensure_ascii=False) + "\n"


def _compact(v):
    return json.dumps(v, ensure_ascii=False, separators=(",", ":"))


def _object_lines(o, ind):
    """An object as lines: its own keys on the first line, one component per line, then its
    children indented one more step. Compact enough to load fast, readable in a diff."""
    head = {k: v for k, v in o.items() if k not in ("components", "children")}
    comps, kids = o.get("components"), o.get("children")
    first = _compact(head)[:-1]
    if not comps and not kids:
        return [ind + first + "}"]
    lines = []
    if comps:
        lines.append(ind + first + ',"components":[')
        for i, c in enumerate(comps):
            lines.append(ind + "  " + _compact(c) + ("," if i + 1 < len(comps) else "]"))
        if not kids:
            lines[-1] += "}"
            return lines
        lines[-1] += ',"children":['
    else:
        lines.append(ind + first + ',"children":[')
    for i, k in enumerate(kids):
        sub = _object_lines(k, ind + " ")
        if i + 1 < len(kids):
            sub[-1] += ","
        lines.extend(sub)
    lines[-1] += "]}"
    return lines


def dumps_scene(doc):
    """A scene file: top-level keys one per line, materials one per line, objects as above."""
    out = ["{"]
    keys = list(doc)
    for n, key in enumerate(keys):
        v = doc[key]
        tail = "," if n + 1 < len(keys) else ""
        if key in ("objects", "templates"):
            out.append(f' "{key}":[')
            for i, o in enumerate(v):
                sub = _object_lines(o, "  ")
                if i + 1 < len(v):
                    sub[-1] += ","
                out.extend(sub)
            out.append(" ]" + tail)
        elif key == "materials":
            out.append(' "materials":{')
            names = list(v)
            for i, m in enumerate(names):
                out.append(f"  {_compact(m)}:{_compact(v[m])}" + ("," if i + 1 < len(names) else ""))
            out.append(" }" + tail)
        else:
            out.append(f" {_compact(key)}:{_compact(v)}{tail}")
    out.append("}")
    text = "\n".join(out) + "\n"
    assert json.loads(text) == doc
    return text


# Plane geometry on the ground (x right, z forward, yaw in degrees, +z turning toward +x).
def yaw_of(dx, dz):
    return math.degrees(math.atan2(dx, dz))


def forward(yaw):
    r = math.radians(yaw)
    return (math.sin(r), math.cos(r))


def right_of(yaw):
    r = math.radians(yaw)
    return (math.cos(r), -math.sin(r))


def offset(p, yaw, ahead=0.0, right=0.0, up=None):
    """A point `ahead` metres along yaw and `right` metres to its right of p (x, y, z)."""
    f, r = forward(yaw), right_of(yaw)
    return (p[0] + f[0] * ahead + r[0] * right, p[1] if up is None else up, p[2] + f[1] * ahead + r[1] * right)
