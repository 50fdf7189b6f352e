"""A small reader of glTF binary files, standard library only: the JSON, the buffer, accessors."""
import json
import struct

GLB_MAGIC = 0x46546C67
JSON_CHUNK = 0x4E4F534A
BIN_CHUNK = 0x004E4942

COMPONENTS = {5120: ("b", 1), 5121: ("B", 1), 5122: ("h", 2), 5123: ("H", 2), 5125: ("I", 4), 5126: ("f", 4)}
WIDTH = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}


class GlbError(Exception):
    pass


class Glb:
    def __init__(self, data, name="file"):
        if len(data) < 20:
            raise GlbError(f"{name}: too short for a glTF binary file")
        magic, version, length = struct.unpack_from("<III", data, 0)
        if magic != GLB_MAGIC or version != 2:
            raise GlbError(f"{name}: not a glTF 2 binary file")
        if length != len(data):
            raise GlbError(f"{name}: header says {length} bytes, the file has {len(data)}")
        off = 12
        self.json = None
        self.bin = b""
        while off < length:
            clen, ctype = struct.unpack_from("<II", data, off)
            chunk = data[off + 8:off + 8 + clen]
            if ctype == JSON_CHUNK:
                self.json_bytes = chunk
                self.json = json.loads(chunk.decode("utf-8"))
            elif ctype == BIN_CHUNK:
                self.bin = chunk
            off += 8 + clen
        if self.json is None:
            raise GlbError(f"{name}: no JSON chunk")
        self.name = name

    @classmethod
    def read(cls, path):
        with open(path, "rb") as f:
            return cls(f.read(), path)

    def accessor(self, index):
        """The values of an accessor as a list of tuples (one tuple per element)."""
        a = self.json["accessors"][index]
        if "bufferView" not in a:
            return [(0,) * WIDTH[a["type"]]] * a["count"]
        view = self.json["bufferViews"][a["bufferView"]]
        fmt, size = COMPONENTS[a["componentType"]]
        n = WIDTH[a["type"]]
        stride = view.get("byteStride", size * n)
        base = view.get("byteOffset", 0) + a.get("byteOffset", 0)
        out = []
        for i in range(a["count"]):
            out.append(struct.unpack_from("<" + fmt * n, self.bin, base + i * stride))
        return out

    def triangles(self):
        total = 0
        for mesh in self.json.get("meshes", []):
            for prim in mesh["primitives"]:
                mode = prim.get("mode", 4)
                if mode != 4:
                    continue
                if "indices" in prim:
                    total += self.json["accessors"][prim["indices"]]["count"] // 3
                else:
                    total += self.json["accessors"][prim["attributes"]["POSITION"]]["count"] // 3
        return total

    def node_names(self):
        return [n.get("name", "") for n in self.json.get("nodes", [])]

    def world_positions(self):
        """Every mesh vertex in the file's frame, with node transforms applied (rest pose)."""
        nodes = self.json.get("nodes", [])
        parent = {}
        for i, n in enumerate(nodes):
            for c in n.get("children", []):
                parent[c] = i

        def local(n):
            if "matrix" in n:
                m = n["matrix"]
                return [[m[c * 4 + r] for c in range(4)] for r in range(4)]
            t = n.get("translation", [0, 0, 0])
            x, y, z, w = n.get("rotation", [0, 0, 0, 1])
            s = n.get("scale", [1, 1, 1])
            r = [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                 [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                 [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]]
            return [[r[i][0] * s[0], r[i][1] * s[1], r[i][2] * s[2], t[i]] for i in range(3)] + [[0, 0, 0, 1]]

        def mul(a, b):
            return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]

        def world(i):
            m = local(nodes[i])
            while i in parent:
                i = parent[i]
                m = mul(local(nodes[i]), m)
            return m

        pts = []
        for i, n in enumerate(nodes):
            if "mesh" not in n or "skin" in n:
                continue
            m = world(i)
            for prim in self.json["meshes"][n["mesh"]]["primitives"]:
                for p in self.accessor(prim["attributes"]["POSITION"]):
                    pts.append(tuple(sum(m[r][c] * (list(p) + [1])[c] for c in range(4)) for r in range(3)))
        for n in nodes:
            if "mesh" in n and "skin" in n:
                # skinned meshes are drawn in the skeleton's space; their rest positions are what the
                # bind matrices were made from, which the exporter keeps in the file's frame
                for prim in self.json["meshes"][n["mesh"]]["primitives"]:
                    pts.extend(self.accessor(prim["attributes"]["POSITION"]))
        return pts


# ---------------------------------------------------------------------------------------------
# Poses: node transforms at a clip's time, and skinned vertices


def _quat_matrix(q):
    x, y, z, w = q
    return [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
            [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
            [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]]


def _trs(t, r, s):
    m = _quat_matrix(r)
    return [[m[i][0] * s[0], m[i][1] * s[1], m[i][2] * s[2], t[i]] for i in range(3)] + [[0, 0, 0, 1]]


def _mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def _apply(m, p):
    return tuple(m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3] for r in range(3))


def _lerp(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def _nlerp(a, b, t):
    if sum(x * y for x, y in zip(a, b)) < 0:
        b = tuple(-v for v in b)
    q = _lerp(a, b, t)
    n = sum(v * v for v in q) ** 0.5
    return tuple(v / n for v in q)


def clip_duration(g, name):
    anim = next(a for a in g.json.get("animations", []) if a.get("name") == name)
    return max(g.accessor(s["input"])[-1][0] for s in anim["samplers"])


def pose(g, clip=None, time=0.0):
    """World matrices of every node, at `time` seconds of `clip` (None: the rest pose)."""
    nodes = g.json.get("nodes", [])
    trs = [[list(n.get("translation", [0, 0, 0])), list(n.get("rotation", [0, 0, 0, 1])),
            list(n.get("scale", [1, 1, 1]))] for n in nodes]
    if clip is not None:
        anim = next(a for a in g.json.get("animations", []) if a.get("name") == clip)
        for ch in anim["channels"]:
            s = anim["samplers"][ch["sampler"]]
            times = [v[0] for v in g.accessor(s["input"])]
            values = g.accessor(s["output"])
            k = 0
            while k + 1 < len(times) and times[k + 1] <= time:
                k += 1
            if k + 1 < len(times) and time > times[k]:
                u = (time - times[k]) / (times[k + 1] - times[k])
            else:
                u = 0.0
            a, b = values[k], values[min(k + 1, len(values) - 1)]
            path = ch["target"]["path"]
            slot = {"translation": 0, "rotation": 1, "scale": 2}[path]
            trs[ch["target"]["node"]][slot] = list(_nlerp(a, b, u) if path == "rotation" else _lerp(a, b, u))
    parent = {}
    for i, n in enumerate(nodes):
        for c in n.get("children", []):
            parent[c] = i
    world = {}

    def w(i):
        if i not in world:
            m = _trs(*trs[i])
            world[i] = _mul(w(parent[i]), m) if i in parent else m
        return world[i]

    return [w(i) for i in range(len(nodes))]


def skinned_positions(g, node_index, clip=None, time=0.0):
    """The vertices of a skinned mesh node, posed."""
    n = g.json["nodes"][node_index]
    skin = g.json["skins"][n["skin"]]
    mats = pose(g, clip, time)
    inv = g.accessor(skin["inverseBindMatrices"])
    joints = []
    for j, ib in zip(skin["joints"], inv):
        ibm = [[ib[c * 4 + r] for c in range(4)] for r in range(4)]
        joints.append(_mul(mats[j], ibm))
    out = []
    for prim in g.json["meshes"][n["mesh"]]["primitives"]:
        a = prim["attributes"]
        for p, js, ws in zip(g.accessor(a["POSITION"]), g.accessor(a["JOINTS_0"]), g.accessor(a["WEIGHTS_0"])):
            acc = [0.0, 0.0, 0.0]
            for j, wt in zip(js, ws):
                if wt:
                    q = _apply(joints[j], p)
                    acc = [acc[i] + wt * q[i] for i in range(3)]
            out.append(tuple(acc))
    return out
