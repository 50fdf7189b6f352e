"""The modelling kit: meshes built in the game's frame, turned into Blender objects.

Everything here takes positions in the game's frame (metres, x right, y up, z forward). Blender
is z-up, and its glTF exporter turns Blender (X, Y, Z) into glTF (X, Z, -Y); so a game point
(x, y, z) is stored in Blender as (x, -z, y), which the exporter turns back into (x, y, z). That
map is a rotation, so faces keep their winding: build them counter-clockwise seen from outside.
"""
import math

import bmesh
import bpy
from mathutils import Matrix, Vector

# game (x, y, z) -> Blender (x, -z, y)
TO_BLENDER = Matrix(((1, 0, 0, 0), (0, 0, -1, 0), (0, 1, 0, 0), (0, 0, 0, 1)))


def bl(p):
    return TO_BLENDER @ Vector((p[0], p[1], p[2]))


def srgb(c):
    """A colour written the way people pick them (sRGB) into the linear values glTF keeps."""
    return tuple(v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4 for v in c)


# name: (sRGB colour, metallic, roughness, emission (sRGB) or None, alpha)
PALETTE = {
    "paint": ((0.92, 0.92, 0.90), 0.1, 0.45, None, 1.0),
    "paint_2": ((0.05, 0.42, 0.75), 0.1, 0.45, None, 1.0),
    "trim": ((0.08, 0.08, 0.09), 0.0, 0.7, None, 1.0),
    "metal": ((0.62, 0.63, 0.65), 0.8, 0.4, None, 1.0),
    "metal_yellow": ((0.95, 0.75, 0.1), 0.3, 0.5, None, 1.0),
    "chrome": ((0.85, 0.86, 0.88), 1.0, 0.2, None, 1.0),
    "tyre": ((0.06, 0.06, 0.06), 0.0, 0.9, None, 1.0),
    "rim": ((0.72, 0.73, 0.75), 0.8, 0.35, None, 1.0),
    "glass": ((0.18, 0.24, 0.28), 0.0, 0.05, None, 0.32),
    "glass_dark": ((0.07, 0.09, 0.11), 0.2, 0.1, None, 1.0),
    "glass_light": ((0.9, 0.9, 0.9), 0.0, 0.1, None, 0.5),
    "mirror": ((0.55, 0.6, 0.65), 0.9, 0.05, None, 1.0),
    "interior": ((0.72, 0.72, 0.70), 0.0, 0.8, None, 1.0),
    "floor": ((0.25, 0.27, 0.30), 0.0, 0.9, None, 1.0),
    "seat": ((0.12, 0.25, 0.55), 0.0, 0.85, None, 1.0),
    "dash": ((0.16, 0.16, 0.18), 0.0, 0.75, None, 1.0),
    "dash_lit": ((0.05, 0.05, 0.05), 0.0, 0.5, (0.3, 0.85, 1.0), 1.0),
    "display": ((0.05, 0.04, 0.02), 0.0, 0.5, (1.0, 0.62, 0.05), 1.0),
    "lamp_head": ((0.85, 0.85, 0.8), 0.2, 0.15, (1.0, 0.97, 0.88), 1.0),
    "lamp_tail": ((0.45, 0.04, 0.04), 0.0, 0.3, (1.0, 0.08, 0.05), 1.0),
    "lamp_brake": ((0.55, 0.05, 0.05), 0.0, 0.3, (1.0, 0.12, 0.08), 1.0),
    "lamp_reverse": ((0.85, 0.85, 0.85), 0.0, 0.2, (1.0, 1.0, 1.0), 1.0),
    # Amber on screen once the renderer has scaled the glow and tone-mapped it: green low enough
    # that lit red and green do not both saturate to yellow, the lens deep enough that daylight
    # on it does not add the yellow back.
    "lamp_indicator": ((0.7, 0.22, 0.0), 0.0, 0.3, (1.0, 0.32, 0.0), 1.0),
    "lamp_police_blue": ((0.05, 0.1, 0.5), 0.0, 0.3, (0.1, 0.3, 1.0), 1.0),
    "lamp_police_red": ((0.5, 0.04, 0.04), 0.0, 0.3, (1.0, 0.08, 0.05), 1.0),
    "lamp_beacon": ((0.7, 0.45, 0.05), 0.0, 0.3, (1.0, 0.65, 0.05), 1.0),
    "lamp_warning": ((0.5, 0.06, 0.03), 0.0, 0.3, (1.0, 0.2, 0.05), 1.0),
    "lamp_street": ((0.85, 0.82, 0.7), 0.0, 0.3, (1.0, 0.88, 0.6), 1.0),
    "arrow_lit": ((0.8, 0.62, 0.05), 0.0, 0.4, (1.0, 0.8, 0.1), 1.0),
    "window_night": ((0.2, 0.22, 0.25), 0.0, 0.2, (1.0, 0.82, 0.5), 1.0),
}


def material(name, override=None):
    """The material called `name`, made once per scene from the palette (or `override`, a tuple
    like the palette's)."""
    m = bpy.data.materials.get(name)
    if m is not None:
        return m
    colour, metal, rough, emit, alpha = override or PALETTE[name]
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    m.use_backface_culling = True
    p = m.node_tree.nodes["Principled BSDF"]
    p.inputs["Base Color"].default_value = (*srgb(colour), 1.0)
    p.inputs["Metallic"].default_value = metal
    p.inputs["Roughness"].default_value = rough
    p.inputs["Specular"].default_value = 0.5
    if emit:
        p.inputs["Emission"].default_value = (*srgb(emit), 1.0)
        p.inputs["Emission Strength"].default_value = 1.0
    if alpha < 1.0:
        p.inputs["Alpha"].default_value = alpha
        m.blend_method = "BLEND"
        m.shadow_method = "NONE"
    return m


def define(name, colour, metal=0.0, rough=0.6, emit=None, alpha=1.0):
    """Adds (or replaces) a palette entry, for the colours one model needs."""
    PALETTE[name] = (colour, metal, rough, emit, alpha)


# ---------------------------------------------------------------------------------------------
# Meshes


class Mesh:
    """A mesh under construction, in the game's frame, with named materials per face."""

    def __init__(self, uv=False):
        self.bm = bmesh.new()
        self.mats = []
        self.uv = self.bm.loops.layers.uv.new("UVMap") if uv else None
        self.smooth_angle = None

    def mat(self, name):
        if name not in self.mats:
            self.mats.append(name)
        return self.mats.index(name)

    def face(self, pts, mat, uvs=None, smooth=False):
        """A face from game points, counter-clockwise seen from outside."""
        vs = [self.bm.verts.new(p) for p in pts]
        f = self.bm.faces.new(vs)
        f.material_index = self.mat(mat)
        f.smooth = smooth
        if self.uv is not None:
            for loop, uv in zip(f.loops, uvs or [(0.0, 0.0)] * len(pts)):
                loop[self.uv].uv = uv
        return f

    def quad(self, a, b, c, d, mat, uvs=None, smooth=False):
        return self.face([a, b, c, d], mat, uvs, smooth)

    def box(self, lo, hi, mat, faces="xXyYzZ", uv_scale=None, mats=None):
        """An axis-aligned box from corner lo to corner hi. `faces` picks which of its six sides
        to make (x: the -x side, X: the +x side...). With uv_scale, every side gets UVs in metres
        times uv_scale. `mats` may give a material per side letter."""
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        sides = {
            "x": [(x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (x0, y0, z0)],
            "X": [(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)],
            "y": [(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)],
            "Y": [(x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (x0, y1, z0)],
            "z": [(x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (x1, y0, z0)],
            "Z": [(x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (x0, y0, z1)],
        }
        out = []
        for k in faces:
            pts = sides[k]
            uvs = None
            if uv_scale is not None:
                uvs = [_wall_uv(p, k, uv_scale) for p in pts]
            out.append(self.face(pts, (mats or {}).get(k, mat), uvs))
        return out

    def cbox(self, centre, size, mat, **kw):
        c, s = centre, size
        return self.box((c[0] - s[0] / 2, c[1] - s[1] / 2, c[2] - s[2] / 2),
                        (c[0] + s[0] / 2, c[1] + s[1] / 2, c[2] + s[2] / 2), mat, **kw)

    def ring_strip(self, rings, mat, closed=True, smooth=True, cap_start=False, cap_end=False):
        """Quads between consecutive rings of points (each ring counter-clockwise seen from
        where the strip goes, so that the outside faces out)."""
        vrings = [[self.bm.verts.new(p) for p in r] for r in rings]
        idx = self.mat(mat)
        n = len(rings[0])
        faces = []
        for a, b in zip(vrings, vrings[1:]):
            for i in range(n if closed else n - 1):
                j = (i + 1) % n
                f = self.bm.faces.new([a[i], a[j], b[j], b[i]])
                f.material_index = idx
                f.smooth = smooth
                faces.append(f)
        if cap_start:
            f = self.bm.faces.new(list(reversed(vrings[0])))
            f.material_index = idx
            faces.append(f)
        if cap_end:
            f = self.bm.faces.new(vrings[-1])
            f.material_index = idx
            faces.append(f)
        if self.uv is not None:
            for f in faces:
                for loop in f.loops:
                    loop[self.uv].uv = (0.0, 0.0)
        return vrings

    def lathe(self, profile, mat, axis="y", centre=(0, 0, 0), segments=12, smooth=True, caps=(False, False),
              phase=0.0, scale=(1.0, 1.0)):
        """A surface of revolution: profile of (radius, height) from one end to the other,
        turned about `axis` through `centre`. scale squashes the two radial directions."""
        rings = []
        for r, h in profile:
            ring = []
            for i in range(segments):
                a = 2 * math.pi * i / segments + phase
                u, v = r * math.cos(a) * scale[0], r * math.sin(a) * scale[1]
                if axis == "y":
                    p = (u, h, -v)
                elif axis == "x":
                    p = (h, u, v)
                else:
                    p = (u, v, h)
                ring.append((centre[0] + p[0], centre[1] + p[1], centre[2] + p[2]))
            rings.append(ring)
        return self.ring_strip(rings, mat, smooth=smooth, cap_start=caps[0], cap_end=caps[1])

    def cylinder(self, centre, radius, length, mat, axis="y", segments=8, smooth=True, caps=True):
        h = length / 2
        return self.lathe([(radius, -h), (radius, h)], mat, axis, centre, segments, smooth, (caps, caps))

    def rod(self, a, b, radius, mat, segments=6, caps=True):
        """A round bar from point a to point b."""
        a, b = Vector(a), Vector(b)
        d = (b - a).normalized()
        helper = Vector((0, 1, 0)) if abs(d.y) < 0.9 else Vector((1, 0, 0))
        u = d.cross(helper).normalized()
        v = d.cross(u)
        rings = []
        for p in (a, b):
            rings.append([tuple(p + radius * (math.cos(2 * math.pi * i / segments) * u +
                                              math.sin(2 * math.pi * i / segments) * v))
                          for i in range(segments)])
        return self.ring_strip(rings, mat, cap_start=caps, cap_end=caps)

    def blob(self, centre, radius, mat, subdiv=1, scale=(1.0, 1.0, 1.0), jitter=0.0, seed=0, smooth=True):
        """A rounded lump (an icosphere, squashed by scale; jitter pushes its vertices in and out
        by a fixed pattern of `seed`, for leaves and rocks)."""
        tmp = bmesh.new()
        bmesh.ops.create_icosphere(tmp, subdivisions=subdiv, radius=radius)
        k = 0
        for v in tmp.verts:
            if jitter:
                k += 1
                f = 1.0 + jitter * math.sin(k * 12.9898 + seed * 78.233)
                v.co *= f
            v.co = Vector((v.co.x * scale[0] + centre[0], v.co.y * scale[1] + centre[1],
                           v.co.z * scale[2] + centre[2]))
        idx = self.mat(mat)
        vmap = {v: self.bm.verts.new(v.co) for v in tmp.verts}
        for f in tmp.faces:
            nf = self.bm.faces.new([vmap[v] for v in f.verts])
            nf.material_index = idx
            nf.smooth = smooth
            if self.uv is not None:
                for loop in nf.loops:
                    loop[self.uv].uv = (0.0, 0.0)
        tmp.free()

    def merge(self, other, offset=(0, 0, 0)):
        """Copies another Mesh's faces into this one."""
        remap = [self.mat(m) for m in other.mats]
        vmap = {}
        for v in other.bm.verts:
            vmap[v] = self.bm.verts.new(Vector(v.co) + Vector(offset))
        for f in other.bm.faces:
            nf = self.bm.faces.new([vmap[v] for v in f.verts])
            nf.material_index = remap[f.material_index]
            nf.smooth = f.smooth
            if self.uv is not None:
                for loop, ol in zip(nf.loops, f.loops):
                    loop[self.uv].uv = ol[other.uv].uv if other.uv is not None else (0.0, 0.0)

    def transform(self, matrix):
        bmesh.ops.transform(self.bm, matrix=matrix, verts=self.bm.verts)

    def weld(self, dist=1e-5):
        bmesh.ops.remove_doubles(self.bm, verts=self.bm.verts, dist=dist)

    def triangles(self):
        return sum(len(f.verts) - 2 for f in self.bm.faces)

    def to_object(self, name, parent=None, at=(0, 0, 0), smooth_angle=35.0):
        me = bpy.data.meshes.new(name)
        self.bm.transform(TO_BLENDER)
        self.bm.to_mesh(me)
        self.bm.free()
        for m in self.mats:
            me.materials.append(material(m))
        me.use_auto_smooth = True
        me.auto_smooth_angle = math.radians(smooth_angle if self.smooth_angle is None else self.smooth_angle)
        ob = bpy.data.objects.new(name, me)
        bpy.context.scene.collection.objects.link(ob)
        place(ob, parent, at)
        return ob


def _wall_uv(p, side, s):
    x, y, z = p
    if side in "xX":
        return ((z if side == "x" else -z) * s, y * s)
    if side in "zZ":
        return ((x if side == "z" else -x) * s, y * s)
    return (x * s, z * s)


def place(ob, parent=None, at=(0, 0, 0)):
    ob.parent = parent
    ob.location = bl(at)
    return ob


def empty(name, parent=None, at=(0, 0, 0)):
    """A node with no mesh: a marker, a pivot, or a model's root."""
    ob = bpy.data.objects.new(name, None)
    ob.empty_display_size = 0.2
    bpy.context.scene.collection.objects.link(ob)
    return place(ob, parent, at)


def game_rotation(ob, axis, degrees):
    """Sets a node's rotation as one turn about a game axis ('x', 'y' or 'z')."""
    ob.rotation_mode = "XYZ"
    r = math.radians(degrees)
    # game x -> Blender X, game y -> Blender Z, game z -> Blender -Y
    e = {"x": (r, 0, 0), "y": (0, 0, r), "z": (0, -r, 0)}[axis]
    ob.rotation_euler = e


def shell(mesh_obj, cutters=(), solidify=None, inner_offset=0):
    """Applies, in order, a solidify (thickness inward, the inner faces' material index raised by
    inner_offset) and a boolean difference with each cutter Mesh (whose faces keep their
    material index: give the cutters the same material list as the object)."""
    if solidify:
        mod = mesh_obj.modifiers.new("solidify", "SOLIDIFY")
        mod.thickness = solidify
        mod.offset = -1.0
        mod.use_rim = True
        mod.material_offset = inner_offset
        mod.use_even_offset = True
    cutter_objs = []
    for i, c in enumerate(cutters):
        c.weld()  # the exact solver wants closed, connected surfaces
        cob = c.to_object(f"_cutter{i}")
        cutter_objs.append(cob)
        mod = mesh_obj.modifiers.new(f"cut{i}", "BOOLEAN")
        mod.operation = "DIFFERENCE"
        mod.solver = "EXACT"
        mod.object = cob
        mod.material_mode = "INDEX"
        mod.use_self = True  # the cutters may overlap one another
        cob.hide_render = True
        cob.hide_viewport = True
    dg = bpy.context.evaluated_depsgraph_get()
    ev = mesh_obj.evaluated_get(dg)
    new = bpy.data.meshes.new_from_object(ev)
    old = mesh_obj.data
    mesh_obj.modifiers.clear()
    mesh_obj.data = new
    bpy.data.meshes.remove(old)
    for cob in cutter_objs:
        me = cob.data
        bpy.data.objects.remove(cob)
        bpy.data.meshes.remove(me)
    return mesh_obj


def remap_materials(ob, remap):
    """Reassigns faces by material index (index -> material name) and drops unused slots."""
    me = ob.data
    names = [m.name if m else "" for m in me.materials]
    idx = [f.material_index for f in me.polygons]
    wanted = []
    final = []
    for i in idx:
        n = remap(i, names)
        if n not in wanted:
            wanted.append(n)
        final.append(wanted.index(n))
    me.materials.clear()
    for n in wanted:
        me.materials.append(material(n))
    for f, i in zip(me.polygons, final):
        f.material_index = i


def triangles_of(ob):
    return sum(len(p.vertices) - 2 for p in ob.data.polygons) if ob.type == "MESH" else 0


# ---------------------------------------------------------------------------------------------
# Animation


def key_rotation(ob, axis, frames_degrees, clip):
    """Keys a node's turn about a game axis for one clip: frames_degrees is [(frame, degrees)].
    The action goes on an NLA track named after the clip, which is how the exporter names the
    glTF animation."""
    ob.rotation_mode = "XYZ"
    rest = tuple(ob.rotation_euler)
    act = bpy.data.actions.new(f"{ob.name}.{clip}")
    if ob.animation_data is None:
        ob.animation_data_create()
    ob.animation_data.action = act
    for f, d in frames_degrees:
        game_rotation(ob, axis, d)
        ob.keyframe_insert("rotation_euler", frame=f)
    ob.animation_data.action = None
    ob.rotation_euler = rest
    push_clip(ob, act, clip)
    return act


def push_clip(ob, act, clip):
    for fc in act.fcurves:
        for kp in fc.keyframe_points:
            kp.interpolation = "LINEAR"
    track = ob.animation_data.nla_tracks.new()
    track.name = clip
    start = int(act.frame_range[0])
    strip = track.strips.new(clip, start, act)
    strip.extrapolation = "NOTHING"
    # The node's rest transform is what the scene shows with no clip playing: keep the clips
    # from being evaluated into it (the exporter samples each strip's action on its own).
    ob.animation_data.use_nla = False


def smoothstep(t):
    return t * t * (3 - 2 * t)


# ---------------------------------------------------------------------------------------------
# Pixel writing (destination displays)

FONT = {
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    " ": ["00000"] * 7,
}


def pixel_text(mesh, text, origin, right, up, normal, pixel, mat, depth=0.004):
    """Writes `text` as lit pixels: runs of a row merged into one quad, and equal runs of
    consecutive rows merged into one taller quad. origin is the top-left corner as the reader
    sees it; right and up are unit vectors along the writing and upward; normal points out of
    the face, toward the reader."""
    o, r, u, n = Vector(origin), Vector(right), Vector(up), Vector(normal)
    flip = r.cross(u).dot(n) < 0
    base = o + n * depth
    col = 0
    for ch in text:
        runs = {}  # (start, end) -> [first row, last row] of the run being grown
        quads = []
        for row, bits in enumerate(FONT[ch] + ["00000"]):
            now = set()
            c = 0
            while c < 5:
                if bits[c] == "1":
                    s0 = c
                    while c < 5 and bits[c] == "1":
                        c += 1
                    now.add((s0, c))
                else:
                    c += 1
            for key in list(runs):
                if key not in now:
                    quads.append((key, runs.pop(key)))
            for key in now:
                if key in runs:
                    runs[key][1] = row
                else:
                    runs[key] = [row, row]
        for (s0, s1), (r0, r1) in sorted(quads):
            x0, x1 = (col + s0) * pixel, (col + s1) * pixel - pixel * 0.15
            y1, y0 = -r0 * pixel, -(r1 + 1) * pixel + pixel * 0.15
            pts = [base + r * x0 + u * y0, base + r * x1 + u * y0, base + r * x1 + u * y1, base + r * x0 + u * y1]
            if flip:
                pts.reverse()
            mesh.face([tuple(p) for p in pts], mat)
        col += 6
    return col * pixel
