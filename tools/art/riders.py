"""Riders: people of several builds, one skeleton layout, skinned, with their clips.

The figure faces +z (the game's frame, see kit.py); its left is -x. Limbs are tubes of rings, each
ring weighted to the bones it sits between; the clips are keyed by a small two-bone leg solver so
that the feet stay planted where they should.
"""
import math

import bmesh
import bpy
from mathutils import Quaternion, Vector

from kit import TO_BLENDER, bl, define, empty, material, push_clip, smoothstep

FPS = 30
STEP_HEIGHT = 0.35
SEAT_HIP = (0.0, 0.50, -0.20)  # where the hips are, seated, relative to the node

BONES = ["hips", "spine", "chest", "neck", "head",
         "shoulder_l", "upper_arm_l", "forearm_l", "hand_l",
         "shoulder_r", "upper_arm_r", "forearm_r", "hand_r",
         "thigh_l", "shin_l", "foot_l", "thigh_r", "shin_r", "foot_r"]


class Build:
    """The measurements of one figure (metres), its clothes and colours."""

    def __init__(self, name, height, width=1.0, girth=1.0, limbs=1.0, skirt=False, long_sleeves=True,
                 hair="short", bag=False, colours=None, walk_speed=1.3, stoop=0.0):
        self.name, self.height, self.width, self.girth, self.limbs = name, height, width, girth, limbs
        self.skirt, self.long_sleeves, self.hair, self.bag = skirt, long_sleeves, hair, bag
        self.colours = colours or {}
        self.walk_speed = walk_speed
        self.stoop = stoop
        s = height / 1.80
        child = height < 1.45
        # joints (y up from the ground); a child has a bigger head and shorter legs for its height
        self.head_top = height
        self.head_r = 0.105 * (s if not child else 0.93)
        self.head_c = height - self.head_r * 1.05
        self.neck_y = self.head_c - self.head_r * 1.55
        self.hip_y = height * (0.51 if not child else 0.47)
        self.ankle_y = 0.08 * s
        self.knee_y = self.ankle_y + (self.hip_y - self.ankle_y) * 0.5
        self.shoulder_y = self.neck_y - 0.045 * s
        self.chest_y = self.shoulder_y - 0.18 * s
        self.waist_y = self.hip_y + (self.shoulder_y - self.hip_y) * 0.35
        self.hip_x = 0.095 * s * width
        self.shoulder_x = 0.185 * s * width
        self.arm_len = (self.shoulder_y - self.hip_y) * 1.12
        self.elbow_y = self.shoulder_y - self.arm_len * 0.47
        self.wrist_y = self.shoulder_y - self.arm_len
        self.thigh = self.hip_y - self.knee_y
        self.shin = self.knee_y - self.ankle_y
        self.s = s


def bone_positions(b):
    """Head and tail of every bone, game frame."""
    ax = b.shoulder_x + 0.02
    return {
        "hips": ((0, b.hip_y, 0), (0, b.waist_y, 0)),
        "spine": ((0, b.waist_y, 0), (0, b.chest_y, 0)),
        "chest": ((0, b.chest_y, 0), (0, b.neck_y, 0)),
        "neck": ((0, b.neck_y, 0), (0, b.head_c - b.head_r * 0.6, 0)),
        "head": ((0, b.head_c - b.head_r * 0.6, 0), (0, b.head_top, 0)),
        "shoulder_l": ((-0.03, b.shoulder_y - 0.02, 0), (-ax, b.shoulder_y, 0)),
        "upper_arm_l": ((-ax, b.shoulder_y, 0), (-ax - 0.02, b.elbow_y, 0)),
        "forearm_l": ((-ax - 0.02, b.elbow_y, 0), (-ax - 0.03, b.wrist_y, 0)),
        "hand_l": ((-ax - 0.03, b.wrist_y, 0), (-ax - 0.03, b.wrist_y - 0.08 * b.s, 0.01)),
        "shoulder_r": ((0.03, b.shoulder_y - 0.02, 0), (ax, b.shoulder_y, 0)),
        "upper_arm_r": ((ax, b.shoulder_y, 0), (ax + 0.02, b.elbow_y, 0)),
        "forearm_r": ((ax + 0.02, b.elbow_y, 0), (ax + 0.03, b.wrist_y, 0)),
        "hand_r": ((ax + 0.03, b.wrist_y, 0), (ax + 0.03, b.wrist_y - 0.08 * b.s, 0.01)),
        "thigh_l": ((-b.hip_x, b.hip_y, 0), (-b.hip_x, b.knee_y, 0)),
        "shin_l": ((-b.hip_x, b.knee_y, 0), (-b.hip_x, b.ankle_y, 0)),
        "foot_l": ((-b.hip_x, b.ankle_y, 0), (-b.hip_x, 0.02, 0.13 * b.s)),
        "thigh_r": ((b.hip_x, b.hip_y, 0), (b.hip_x, b.knee_y, 0)),
        "shin_r": ((b.hip_x, b.knee_y, 0), (b.hip_x, b.ankle_y, 0)),
        "foot_r": ((b.hip_x, b.ankle_y, 0), (b.hip_x, 0.02, 0.13 * b.s)),
    }


PARENTS = {"spine": "hips", "chest": "spine", "neck": "chest", "head": "neck",
           "shoulder_l": "chest", "upper_arm_l": "shoulder_l", "forearm_l": "upper_arm_l", "hand_l": "forearm_l",
           "shoulder_r": "chest", "upper_arm_r": "shoulder_r", "forearm_r": "upper_arm_r", "hand_r": "forearm_r",
           "thigh_l": "hips", "shin_l": "thigh_l", "foot_l": "shin_l",
           "thigh_r": "hips", "shin_r": "thigh_r", "foot_r": "shin_r"}


# ---------------------------------------------------------------------------------------------
# The skinned mesh


class SkinMesh:
    def __init__(self):
        self.bm = bmesh.new()
        self.deform = self.bm.verts.layers.deform.verify()
        self.mats = []

    def mat(self, name):
        if name not in self.mats:
            self.mats.append(name)
        return self.mats.index(name)

    def vert(self, p, weights):
        v = self.bm.verts.new(p)
        total = sum(weights.values())
        for bone, w in weights.items():
            v[self.deform][BONES.index(bone)] = w / total
        return v

    def tube(self, rings, mats, sides=8, cap_start=True, cap_end=True, phase=0.0):
        """rings: [(centre, rx, rz, weights)], bottom to top (or along y, in order). The rings lie
        flat (in x-z); mats: one material per band between rings (or one for all)."""
        vr = []
        for (c, rx, rz, w) in rings:
            ring = []
            for i in range(sides):
                a = 2 * math.pi * i / sides + phase
                # counter-clockwise seen from above (+y): x toward -z
                ring.append(self.vert((c[0] + rx * math.cos(a), c[1], c[2] - rz * math.sin(a)), w))
            vr.append(ring)
        up = rings[-1][0][1] > rings[0][0][1]
        for k, (a, b) in enumerate(zip(vr, vr[1:])):
            m = self.mat(mats[k] if isinstance(mats, list) else mats)
            for i in range(sides):
                j = (i + 1) % sides
                quad = [a[i], a[j], b[j], b[i]] if up else [a[j], a[i], b[i], b[j]]
                f = self.bm.faces.new(quad)
                f.material_index = m
                f.smooth = True
        first = mats[0] if isinstance(mats, list) else mats
        last = mats[-1] if isinstance(mats, list) else mats
        if cap_start:
            f = self.bm.faces.new(list(reversed(vr[0])) if up else vr[0])
            f.material_index = self.mat(first)
            f.smooth = True
        if cap_end:
            f = self.bm.faces.new(vr[-1] if up else list(reversed(vr[-1])))
            f.material_index = self.mat(last)
            f.smooth = True
        return vr

    def box(self, lo, hi, mat, weights, skip=""):
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        c = {}
        for i, (x, y, z) in enumerate([(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0),
                                       (x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)]):
            c[i] = self.vert((x, y, z), weights)
        sides = {"z": (0, 3, 2, 1), "Z": (4, 5, 6, 7), "y": (0, 1, 5, 4), "Y": (3, 7, 6, 2),
                 "x": (0, 4, 7, 3), "X": (1, 2, 6, 5)}
        m = self.mat(mat)
        for k, idx in sides.items():
            if k in skip:
                continue
            f = self.bm.faces.new([c[i] for i in idx])
            f.material_index = m
            f.smooth = False


def blend(a, b, t=0.5):
    return {a: 1 - t, b: t} if a != b else {a: 1.0}


def figure_mesh(b):
    m = SkinMesh()
    s = b.s
    g = b.girth
    shirt, legs = "shirt", ("skin" if b.skirt else "trousers")
    # legs: from inside the hips down to the ankle
    for side, sfx in ((-1, "l"), (1, "r")):
        x = side * b.hip_x
        th, sh = f"thigh_{sfx}", f"shin_{sfx}"
        r = 0.082 * s * g ** 0.5
        m.tube([((x, b.hip_y + 0.06, 0), r * 1.15, r * 1.15, {"hips": 1.0}),
                ((x, b.hip_y - 0.05, 0), r * 1.1, r * 1.1, blend("hips", th, 0.7)),
                ((x, b.knee_y + 0.12 * s, 0.005), r * 0.9, r * 0.95, {th: 1.0}),
                ((x, b.knee_y, 0.01), r * 0.72, r * 0.78, blend(th, sh)),
                ((x, b.knee_y - 0.13 * s, 0.0), r * 0.74, r * 0.8, {sh: 1.0}),
                ((x, b.ankle_y + 0.04, -0.005), r * 0.5, r * 0.55, blend(sh, f"foot_{sfx}", 0.3))][::-1],
               [legs] * 5, sides=7, cap_start=False, cap_end=True)
        # the shoe
        m.box((x - 0.042 * s, 0.0, -0.045 * s), (x + 0.042 * s, b.ankle_y + 0.02, 0.16 * s), "shoes",
              {f"foot_{sfx}": 1.0})
    # torso, from the crotch to the base of the neck
    tw = b.width
    lower = "skirt" if b.skirt else legs
    rings = [((0, b.hip_y - 0.07 * s, 0), 0.13 * s * tw, 0.1 * s * g, {"hips": 1.0}),
             ((0, b.hip_y + 0.03 * s, 0), 0.165 * s * tw * g ** 0.3, 0.115 * s * g, {"hips": 1.0}),
             ((0, b.waist_y, 0.005), 0.155 * s * tw * g ** 0.5, 0.115 * s * g ** 1.3, blend("hips", "spine")),
             ((0, b.chest_y - 0.02, 0.01), 0.17 * s * tw * g ** 0.4, 0.125 * s * g ** 1.1,
              blend("spine", "chest", 0.7)),
             ((0, b.shoulder_y - 0.05 * s, 0.0), 0.185 * s * tw, 0.12 * s * g, {"chest": 1.0}),
             ((0, b.shoulder_y + 0.005, -0.005), 0.16 * s * tw, 0.095 * s, {"chest": 1.0}),
             ((0, b.neck_y + 0.005, 0.0), 0.06 * s, 0.055 * s, blend("chest", "neck", 0.3))]
    m.tube(rings, [lower, lower, shirt, shirt, shirt, shirt], sides=10, cap_start=True, cap_end=False)
    if b.skirt:
        # a skirt that flares from the hips to above the knee
        ky = b.knee_y + 0.08 * s
        m.tube([((0, ky, 0), 0.19 * s * tw, 0.165 * s, {"hips": 0.6, "thigh_l": 0.2, "thigh_r": 0.2}),
                ((0, b.hip_y - 0.02, 0), 0.17 * s * tw, 0.125 * s, {"hips": 1.0})],
               "skirt", sides=10, cap_start=False, cap_end=False)
    # neck and head
    hr, hc = b.head_r, b.head_c
    m.tube([((0, b.neck_y - 0.01, 0), 0.05 * s, 0.05 * s, {"neck": 1.0}),
            ((0, hc - hr * 0.75, 0.0), 0.048 * s, 0.05 * s, blend("neck", "head", 0.6))],
           "skin", sides=6, cap_start=False, cap_end=False)
    head = [((0, hc - hr * 1.0, 0.012), hr * 0.45, hr * 0.5, {"head": 1.0}),
            ((0, hc - hr * 0.7, 0.015), hr * 0.78, hr * 0.88, {"head": 1.0}),
            ((0, hc - hr * 0.2, 0.01), hr * 0.92, hr * 1.0, {"head": 1.0}),
            ((0, hc + hr * 0.3, 0.0), hr * 0.94, hr * 1.02, {"head": 1.0}),
            ((0, hc + hr * 0.75, -0.005), hr * 0.7, hr * 0.78, {"head": 1.0}),
            ((0, hc + hr * 1.0, -0.01), hr * 0.3, hr * 0.35, {"head": 1.0})]
    m.tube(head, "skin", sides=10, cap_start=True, cap_end=True, phase=math.pi / 10)
    # hair: a shell just outside the head's upper half, reaching lower at the back
    if b.hair != "none":
        drop = {"short": 0.55, "long": 1.45, "bun": 0.75, "bob": 1.0}[b.hair]
        sides = 10
        rows = []
        for k, (yf, rf) in enumerate(((-0.05, 1.0), (0.35, 1.02), (0.78, 0.76), (1.06, 0.3))):
            ring = []
            for i in range(sides):
                a = 2 * math.pi * i / sides + math.pi / 10
                back = max(0.0, math.sin(a))  # 1 at the back (-z), 0 at the front half
                y = hc + hr * yf - (hr * drop * back ** 1.5 if k == 0 else 0.0)
                grow = 1.08 + (0.06 * back if k == 0 and b.hair == "long" else 0.0)
                ring.append(m.vert((hr * rf * grow * math.cos(a), y, -hr * rf * grow * 1.04 * math.sin(a) - 0.004),
                                   {"head": 1.0}))
            rows.append(ring)
        hm = m.mat("hair")
        for ra, rb in zip(rows, rows[1:]):
            for i in range(sides):
                j = (i + 1) % sides
                f = m.bm.faces.new([ra[i], ra[j], rb[j], rb[i]])
                f.material_index = hm
                f.smooth = True
        f = m.bm.faces.new(rows[-1])
        f.material_index = hm
        # the inside of the hair, where it hangs below the head
        for i in range(sides):
            j = (i + 1) % sides
            ra = rows[0]
            if ra[i].co.y < hc - hr * 0.2 or ra[j].co.y < hc - hr * 0.2:
                top_i = m.vert((ra[i].co.x * 0.85, hc - hr * 0.05, ra[i].co.z * 0.85), {"head": 1.0})
                top_j = m.vert((ra[j].co.x * 0.85, hc - hr * 0.05, ra[j].co.z * 0.85), {"head": 1.0})
                f = m.bm.faces.new([ra[j], ra[i], top_i, top_j])
                f.material_index = hm
        if b.hair == "bun":
            m.box((-hr * 0.35, hc + hr * 0.3, -hr * 1.3), (hr * 0.35, hc + hr * 0.9, -hr * 0.8), "hair",
                  {"head": 1.0})
    # eyes and nose, so the figure has a face to turn
    for x in (-hr * 0.36, hr * 0.36):
        m.box((x - 0.012, hc - 0.005, hr * 0.93), (x + 0.012, hc + 0.018, hr * 0.99), "eyes", {"head": 1.0}, skip="z")
    m.box((-0.012, hc - hr * 0.35, hr * 0.93), (0.012, hc - 0.005, hr * 1.07), "skin", {"head": 1.0}, skip="z")
    # arms
    for side, sfx in ((-1, "l"), (1, "r")):
        x0 = side * (b.shoulder_x + 0.02)
        ua, fa, hd = f"upper_arm_{sfx}", f"forearm_{sfx}", f"hand_{sfx}"
        r = 0.054 * s * b.limbs * g ** 0.4
        sleeve = shirt if b.long_sleeves else "skin"
        rings = [((x0 - side * 0.025, b.shoulder_y - 0.005, 0), r * 0.75, r * 0.9, blend("chest", ua, 0.6)),
                 ((x0 + side * 0.005, b.shoulder_y - 0.07 * s, 0), r * 1.0, r * 1.05, {ua: 1.0}),
                 ((x0 + side * 0.02, b.elbow_y, 0), r * 0.85, r * 0.85, blend(ua, fa)),
                 ((x0 + side * 0.025, b.elbow_y - 0.1 * s, 0), r * 0.85, r * 0.8, {fa: 1.0}),
                 ((x0 + side * 0.03, b.wrist_y + 0.01, 0), r * 0.6, r * 0.6, blend(fa, hd, 0.3))]
        m.tube(rings, [shirt, shirt if b.long_sleeves else "skin", sleeve, sleeve], sides=6, cap_start=True,
               cap_end=False)
        hx = x0 + side * 0.03
        m.box((hx - 0.022 * s, b.wrist_y - 0.085 * s, -0.04 * s), (hx + 0.022 * s, b.wrist_y + 0.015, 0.045 * s),
              "skin", {hd: 1.0})
    if b.bag:
        # the school bag on the back, with its straps over the shoulders
        z0 = -0.12 * s * b.girth
        m.box((-0.15 * s, b.chest_y - 0.2 * s, z0 - 0.17 * s), (0.15 * s, b.shoulder_y - 0.02, z0), "bag",
              {"chest": 1.0})
        for x in (-0.09 * s, 0.09 * s):
            m.box((x - 0.02, b.chest_y - 0.1 * s, 0.1 * s), (x + 0.02, b.shoulder_y + 0.02, 0.125 * s), "bag",
                  {"chest": 1.0}, skip="")
    return m


# ---------------------------------------------------------------------------------------------
# The rig and its clips


def make_armature(b, root):
    arm = bpy.data.armatures.new("rig")
    ob = bpy.data.objects.new("rig", arm)
    bpy.context.scene.collection.objects.link(ob)
    ob.parent = root
    bpy.context.view_layer.objects.active = ob
    bpy.ops.object.mode_set(mode="EDIT")
    pos = bone_positions(b)
    for name in BONES:
        eb = arm.edit_bones.new(name)
        h, t = pos[name]
        eb.head = bl(h)
        eb.tail = bl(t)
        eb.roll = 0.0
        if name in PARENTS:
            eb.parent = arm.edit_bones[PARENTS[name]]
            eb.use_connect = False
    bpy.ops.object.mode_set(mode="OBJECT")
    return ob


M3 = TO_BLENDER.to_3x3()


def game_quat(rx=0.0, ry=0.0, rz=0.0):
    """A rotation in the game's frame: about x, then y, then z (degrees, applied in that order)."""
    qx = Quaternion((1, 0, 0), math.radians(rx))
    qy = Quaternion((0, 1, 0), math.radians(ry))
    qz = Quaternion((0, 0, 1), math.radians(rz))
    return qz @ qy @ qx


class Pose(dict):
    """bone -> (game rotation relative to the parent, as in rest), plus a hips offset."""

    def __init__(self):
        super().__init__()
        self.offset = Vector((0, 0, 0))


def apply_pose(rig, pose, frame):
    for name in BONES:
        pb = rig.pose.bones[name]
        pb.rotation_mode = "QUATERNION"
        rest = pb.bone.matrix_local.to_3x3()
        q = pose.get(name, Quaternion())
        # a rotation given in the game's frame, turned into the bone's own axes
        r_bl = M3 @ q.to_matrix() @ M3.transposed()
        local = rest.transposed() @ r_bl @ rest
        pb.rotation_quaternion = local.to_quaternion()
        pb.keyframe_insert("rotation_quaternion", frame=frame)
        if name == "hips":
            pb.location = rest.transposed() @ (M3 @ pose.offset)
            pb.keyframe_insert("location", frame=frame)


def leg_ik(b, hip, ankle):
    """Angles (degrees, about x) of thigh and shin (relative to the thigh) that put the ankle at
    `ankle` from a hip at `hip` (y, z pairs), the knee bending forward."""
    dy, dz = ankle[0] - hip[0], ankle[1] - hip[1]
    lt, ls = b.thigh, b.shin
    d = min(math.hypot(dy, dz), lt + ls - 1e-4)
    d = max(d, abs(lt - ls) + 1e-3)
    a = math.atan2(-dz, -dy)
    beta = math.acos(max(-1, min(1, (lt * lt + d * d - ls * ls) / (2 * lt * d))))
    gamma = math.acos(max(-1, min(1, (ls * ls + d * d - lt * lt) / (2 * ls * d))))
    t1 = a - beta
    t2 = a + gamma
    return math.degrees(t1), math.degrees(t2 - t1), math.degrees(t2)


def set_legs(b, pose, feet, hip_yaw=0.0, foot_pitch=(0.0, 0.0)):
    """feet: for l and r, the ankle's (y, z) relative to the node; uses pose.offset for the hips."""
    hip = (b.hip_y + pose.offset.y, pose.offset.z)
    for k, sfx in enumerate(("l", "r")):
        t, sh, world = leg_ik(b, hip, feet[k])
        pose[f"thigh_{sfx}"] = game_quat(t)
        pose[f"shin_{sfx}"] = game_quat(sh)
        pose[f"foot_{sfx}"] = game_quat(-world + foot_pitch[k])
    if hip_yaw:
        pose["hips"] = game_quat(0, hip_yaw, 0)
        # the legs keep facing forward
        for sfx in ("l", "r"):
            pose[f"thigh_{sfx}"] = game_quat(0, -hip_yaw, 0) @ pose[f"thigh_{sfx}"]


def arms(pose, swing_l, swing_r, bend_l=-8.0, bend_r=-8.0, out=4.0):
    pose["upper_arm_l"] = game_quat(swing_l, 0, -out)
    pose["upper_arm_r"] = game_quat(swing_r, 0, out)
    pose["forearm_l"] = game_quat(bend_l)
    pose["forearm_r"] = game_quat(bend_r)


def clip(rig, name, frames, pose_at, step=2):
    rig.animation_data_create()
    act = bpy.data.actions.new(name)
    rig.animation_data.action = act
    fs = list(range(0, frames + 1, step))
    if fs[-1] != frames:
        fs.append(frames)
    for f in fs:
        apply_pose(rig, pose_at(f / frames), f)
    rig.animation_data.action = None
    push_clip(rig, act, name)


def make_clips(b, rig):
    ay = b.ankle_y
    lean = b.stoop

    def idle(u):
        p = Pose()
        w = math.sin(2 * math.pi * u)
        p.offset = Vector((0.006 * w, -0.004 * (1 - math.cos(2 * math.pi * u)) / 2, 0))
        set_legs(b, p, [(ay, 0.0), (ay, 0.0)])
        p["spine"] = game_quat(1.5 * w + lean, 0, 0)
        p["chest"] = game_quat(1.0 * math.sin(2 * math.pi * u + 0.5))
        p["neck"] = game_quat(-lean * 0.8)
        p["head"] = game_quat(2 * math.sin(2 * math.pi * u + 1.0), 4 * math.sin(2 * math.pi * u), 0)
        arms(p, 2 * w, -2 * w)
        return p

    stance = 0.62
    stride = 0.62 * b.s * (1.0 if b.height > 1.45 else 0.85)  # how far a foot travels back while it stands
    frames = max(16, round(stride / (b.walk_speed * stance) * FPS))
    period = frames / FPS
    b.walk_speed = stride / (period * stance)  # exact for the whole number of frames

    def foot_track(u):
        """A foot's (y, z) at cycle time u, starting at heel strike."""
        u %= 1.0
        if u < stance:
            k = u / stance
            z = stride / 2 - stride * k
            y = ay + 0.05 * max(0.0, (k - 0.75) / 0.25) ** 2
            return (y, z), -12.0 * max(0.0, (k - 0.7) / 0.3)
        k = (u - stance) / (1 - stance)
        z = -stride / 2 + stride * smoothstep(k)
        y = ay + 0.09 * b.s * math.sin(math.pi * k) + 0.03 * (1 - k)
        return (y, z), 8.0 * math.sin(math.pi * k)

    def walk(u):
        p = Pose()
        ph = 2 * math.pi * u
        p.offset = Vector((0.012 * math.sin(ph), -0.022 * b.s - 0.014 * b.s * math.cos(2 * ph), 0.02))
        (fl, pl), (fr, pr) = foot_track(u), foot_track(u + 0.5)
        set_legs(b, p, [fl, fr], hip_yaw=5.0 * math.sin(ph), foot_pitch=(pl, pr))
        p["spine"] = game_quat(4.0 + lean, -4.0 * math.sin(ph), 0)
        p["chest"] = game_quat(0, -3.0 * math.sin(ph), 0)
        p["neck"] = game_quat(-3.0 - lean * 0.8)
        p["head"] = game_quat(0, 2.0 * math.sin(ph), 0)
        sw = 22.0 * math.sin(ph)
        arms(p, sw, -sw, -12 + 8 * math.sin(ph), -12 - 8 * math.sin(ph))
        return p

    def step_up(u):
        p = Pose()
        h = STEP_HEIGHT
        rise = smoothstep(max(0.0, min(1.0, (u - 0.25) / 0.7)))
        p.offset = Vector((0.0, -0.04 * math.sin(math.pi * u) + h * rise, 0.0))
        # right foot up onto the step first, then the left
        k = smoothstep(min(1.0, u / 0.4))
        r = (ay + h * k + 0.12 * math.sin(math.pi * k), 0.12 * math.sin(math.pi * k))
        k2 = smoothstep(max(0.0, min(1.0, (u - 0.5) / 0.45)))
        lf = (ay + h * k2 + 0.12 * math.sin(math.pi * k2), 0.1 * math.sin(math.pi * k2))
        set_legs(b, p, [lf, r])
        p["spine"] = game_quat(8.0 * math.sin(math.pi * u) + lean)
        p["neck"] = game_quat(-4.0 * math.sin(math.pi * u) - lean * 0.8)
        arms(p, -15 * k + 10 * k2, 12 * k - 10 * k2, -20, -20)
        return p

    def sit(u):
        p = Pose()
        k = smoothstep(u)
        hy = b.hip_y + (SEAT_HIP[1] - b.hip_y) * k
        # on the way down the hips go back first, then down
        hz = SEAT_HIP[2] * smoothstep(min(1.0, u / 0.6))
        p.offset = Vector((0.0, hy - b.hip_y, hz))
        set_legs(b, p, [(ay, 0.02 * k), (ay, 0.02 * k)])
        p["spine"] = game_quat(20.0 * math.sin(math.pi * u) - 4.0 * k + lean)
        p["neck"] = game_quat(-12.0 * math.sin(math.pi * u) + 3 * k - lean * 0.8)
        arms(p, -12 * k, -12 * k, -62 * k - 8, -62 * k - 8, out=4 + 8 * k)
        return p

    def wave(u):
        p = Pose()
        set_legs(b, p, [(ay, 0.0), (ay, 0.0)])
        ph = 2 * math.pi * u
        p["spine"] = game_quat(lean, 0, -2.0)
        p["neck"] = game_quat(-lean * 0.8)
        p["head"] = game_quat(-5, 8, 0)
        arms(p, 3, -20, -8, 0)
        p["upper_arm_r"] = game_quat(-20, 0, 150)
        p["forearm_r"] = game_quat(0, 0, 15 + 25 * math.sin(2 * ph))
        p["hand_r"] = game_quat(0, 0, 10 * math.sin(2 * ph))
        return p

    clip(rig, "idle", 60, idle, step=4)
    clip(rig, "walk", frames, walk, step=1)
    clip(rig, "step_up", 24, step_up, step=2)
    clip(rig, "sit", 30, sit, step=2)
    clip(rig, "wave", 36, wave, step=3)
    return period


def make_rider(b):
    for k, v in b.colours.items():
        define(k, *v)
    root = empty(b.name)
    rig = make_armature(b, root)
    mesh = figure_mesh(b)
    me = bpy.data.meshes.new("body")
    mesh.bm.transform(TO_BLENDER)
    mesh.bm.to_mesh(me)
    mesh.bm.free()
    for m in mesh.mats:
        me.materials.append(material(m))
    me.use_auto_smooth = True
    me.auto_smooth_angle = math.radians(50)
    body = bpy.data.objects.new("body", me)
    bpy.context.scene.collection.objects.link(body)
    for name in BONES:
        body.vertex_groups.new(name=name)
    # the bmesh deform layer filled the groups by index, in BONES order
    body.parent = rig
    mod = body.modifiers.new("rig", "ARMATURE")
    mod.object = rig
    make_clips(b, rig)
    root["height"] = b.height
    root["walk_speed"] = b.walk_speed
    root["step_height"] = STEP_HEIGHT
    return root


def _palette(skin, shirt, trousers, shoes, hair, extra=None):
    d = {"skin": (skin, 0.0, 0.7), "shirt": (shirt, 0.0, 0.8), "trousers": (trousers, 0.0, 0.85),
         "shoes": (shoes, 0.0, 0.6), "hair": (hair, 0.0, 0.8), "eyes": ((0.05, 0.04, 0.04), 0.0, 0.4)}
    d.update(extra or {})
    return d


def man():
    return make_rider(Build("rider_man", 1.80, colours=_palette(
        (0.87, 0.68, 0.55), (0.2, 0.38, 0.7), (0.18, 0.2, 0.26), (0.12, 0.09, 0.07), (0.25, 0.17, 0.1)),
        walk_speed=1.3))


def woman():
    return make_rider(Build("rider_woman", 1.68, width=0.9, girth=0.92, skirt=True, long_sleeves=False, hair="long",
                            colours=_palette((0.93, 0.76, 0.64), (0.85, 0.3, 0.35), (0.2, 0.2, 0.25), (0.5, 0.1, 0.12),
                                             (0.55, 0.35, 0.15), {"skirt": ((0.15, 0.18, 0.35), 0.0, 0.85)}),
                            walk_speed=1.25))


def stout():
    return make_rider(Build("rider_stout", 1.75, width=1.12, girth=1.4, limbs=1.15, hair="short",
                            colours=_palette((0.55, 0.38, 0.26), (0.3, 0.55, 0.3), (0.35, 0.3, 0.22), (0.15, 0.1, 0.08),
                                             (0.08, 0.07, 0.06)),
                            walk_speed=1.15))


def elder():
    return make_rider(Build("rider_elder", 1.65, width=0.95, girth=1.1, hair="short", stoop=9.0,
                            colours=_palette((0.9, 0.74, 0.64), (0.55, 0.45, 0.35), (0.3, 0.3, 0.32), (0.25, 0.17, 0.1),
                                             (0.82, 0.82, 0.8)),
                            walk_speed=0.95))


def child_a():
    return make_rider(Build("rider_child_a", 1.30, width=0.95, limbs=0.95, hair="short", bag=True, long_sleeves=False,
                            colours=_palette((0.78, 0.56, 0.4), (0.95, 0.65, 0.1), (0.15, 0.25, 0.45),
                                             (0.85, 0.85, 0.85), (0.12, 0.08, 0.05),
                                             {"bag": ((0.8, 0.15, 0.12), 0.0, 0.7)}),
                            walk_speed=1.1))


def child_b():
    return make_rider(Build("rider_child_b", 1.22, width=0.9, limbs=0.92, hair="bun", bag=True, skirt=True,
                            colours=_palette((0.45, 0.3, 0.2), (0.55, 0.35, 0.75), (0.2, 0.2, 0.2), (0.9, 0.3, 0.5),
                                             (0.06, 0.05, 0.05), {"bag": ((0.1, 0.55, 0.6), 0.0, 0.7),
                                                                  "skirt": ((0.2, 0.22, 0.5), 0.0, 0.85)}),
                            walk_speed=1.05))
