"""Renders models to PNG pictures, to look at them as the game will show them.

    blender --background --factory-startup -t 4 --python tools/art/preview.py -- OUT_DIR FILE.glb... \\
        [--view front|rear|side|left|top|low|face] [--eye NODE] [--size 800x500] [--samples 16]
        [--engine cycles|eevee] [--sheet NAME] [--frame CLIP:SECONDS] [--backfaces]

Each file is imported back from its .glb (so the picture shows what was written), mirrored
left-right so that it reads as in the game's frame, lit by a sun and the sky, and rendered with
Cycles. With --sheet, all the files go side by side into one picture OUT_DIR/NAME.png.
"""
import argparse
import math
import os
import sys

import bpy
import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import glb  # noqa: E402
from mathutils import Vector

# Blender 3.4's glTF importer still says numpy.bool, which Debian 12's numpy has dropped.
if not hasattr(numpy, "bool"):
    numpy.bool = bool


def clear():
    bpy.ops.wm.read_factory_settings(use_empty=True)


def load(path):
    before = set(bpy.data.objects)
    bpy.ops.import_scene.gltf(filepath=path)
    new = [o for o in bpy.data.objects if o not in before]
    roots = [o for o in new if o.parent is None]
    holder = bpy.data.objects.new("holder_" + os.path.basename(path), None)
    bpy.context.scene.collection.objects.link(holder)
    for r in roots:
        r.parent = holder
    # the importer leaves each animated node posed by one of its clips: show the rest pose instead
    rest = {n.get("name"): n for n in glb.Glb.read(path).json.get("nodes", [])}
    for o in new:
        if o.animation_data:
            o.animation_data.action = None
            o.animation_data.use_nla = False
            if o.type == "ARMATURE":
                for pb in o.pose.bones:
                    pb.rotation_quaternion = (1, 0, 0, 0)
                    pb.location = (0, 0, 0)
            else:
                n = rest.get(o.name.split(".")[0], {})
                x, y, z, w = n.get("rotation", [0, 0, 0, 1])
                o.rotation_mode = "QUATERNION"
                o.rotation_quaternion = (w, x, -z, y)  # glTF's axes into Blender's, as the importer does
    return holder, new


def bounds(objs):
    lo = Vector((1e9, 1e9, 1e9))
    hi = -lo
    bpy.context.view_layer.update()
    for o in objs:
        if o.type != "MESH":
            continue
        for c in o.bound_box:
            w = o.matrix_world @ Vector(c)
            lo = Vector(map(min, lo, w))
            hi = Vector(map(max, hi, w))
    return lo, hi


def pose_at(objs, when):
    """Poses every animated node at a clip's time: when is "CLIP:SECONDS" (the importer names each
    node's action CLIP_NODE)."""
    clip, sec = when.split(":")
    sc = bpy.context.scene
    for o in objs:
        ad = o.animation_data
        if ad is None:
            continue
        act = bpy.data.actions.get(f"{clip}_{o.name}")
        ad.use_nla = False
        ad.action = act
    sc.frame_set(int(round(float(sec) * sc.render.fps / sc.render.fps_base)))


def paint_backfaces():
    for m in bpy.data.materials:
        if not m.use_nodes:
            continue
        nt = m.node_tree
        out = next((n for n in nt.nodes if n.type == "OUTPUT_MATERIAL"), None)
        if out is None or not out.inputs["Surface"].links:
            continue
        shader = out.inputs["Surface"].links[0].from_socket
        geo = nt.nodes.new("ShaderNodeNewGeometry")
        red = nt.nodes.new("ShaderNodeEmission")
        red.inputs["Color"].default_value = (1, 0, 0, 1)
        mix = nt.nodes.new("ShaderNodeMixShader")
        nt.links.new(geo.outputs["Backfacing"], mix.inputs["Fac"])
        nt.links.new(shader, mix.inputs[1])
        nt.links.new(red.outputs["Emission"], mix.inputs[2])
        nt.links.new(mix.outputs["Shader"], out.inputs["Surface"])


def flip_output():
    """The files are in the game's (left-handed) frame: a picture of them flipped left-right shows
    them as the game does. (Mirroring the models instead upsets the importer's armatures.)"""
    s = bpy.context.scene
    s.use_nodes = True
    nt = s.node_tree
    for n in list(nt.nodes):
        nt.nodes.remove(n)
    rl = nt.nodes.new("CompositorNodeRLayers")
    flip = nt.nodes.new("CompositorNodeFlip")
    flip.axis = "X"
    out = nt.nodes.new("CompositorNodeComposite")
    nt.links.new(rl.outputs["Image"], flip.inputs["Image"])
    nt.links.new(flip.outputs["Image"], out.inputs["Image"])


def setup_world(size, samples, engine="cycles"):
    s = bpy.context.scene
    if engine == "eevee":
        # needs an OpenGL context: Mesa gives a surfaceless one on a machine with no display
        s.render.engine = "BLENDER_EEVEE"
        s.eevee.taa_render_samples = samples
        s.eevee.use_soft_shadows = True
        s.eevee.use_gtao = True
        s.eevee.shadow_cascade_size = "2048"
    else:
        s.render.engine = "CYCLES"
        s.cycles.samples = samples
        s.cycles.use_denoising = False
        s.cycles.device = "CPU"
    s.render.resolution_x, s.render.resolution_y = size
    s.render.film_transparent = False
    s.view_settings.view_transform = "Filmic"
    w = bpy.data.worlds.new("sky")
    w.use_nodes = True
    w.node_tree.nodes["Background"].inputs["Color"].default_value = (0.55, 0.7, 0.9, 1)
    w.node_tree.nodes["Background"].inputs["Strength"].default_value = 0.8
    s.world = w
    flip_output()
    sun = bpy.data.lights.new("sun", "SUN")
    sun.energy = 3.5
    sun.angle = math.radians(8)
    so = bpy.data.objects.new("sun", sun)
    so.rotation_euler = (math.radians(50), math.radians(10), math.radians(150))
    s.collection.objects.link(so)
    ground = bpy.data.meshes.new("ground")
    ground.from_pydata([(-200, -200, 0), (200, -200, 0), (200, 200, 0), (-200, 200, 0)], [], [(0, 1, 2, 3)])
    g = bpy.data.objects.new("ground", ground)
    m = bpy.data.materials.new("ground")
    m.use_nodes = True
    m.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = (0.25, 0.27, 0.25, 1)
    ground.materials.append(m)
    s.collection.objects.link(g)


def camera(lo, hi, view, fov=40.0):
    s = bpy.context.scene
    cam = bpy.data.cameras.new("cam")
    cam.lens_unit = "FOV"
    cam.angle = math.radians(fov)
    cam.clip_start = 0.02
    co = bpy.data.objects.new("cam", cam)
    s.collection.objects.link(co)
    s.camera = co
    c = (lo + hi) / 2
    r = max((hi - lo).length / 2, 0.3)
    s_ = bpy.context.scene.render
    aspect = s_.resolution_y / s_.resolution_x
    vfov = 2 * math.atan(math.tan(math.radians(fov) / 2) * min(1.0, aspect))
    hfov = math.radians(fov) if aspect <= 1 else vfov / aspect
    # far enough for the whole height, and for the width across the picture
    rv = math.hypot(hi.z - lo.z, hi.y - lo.y) / 2
    d = max(rv / math.tan(vfov / 2), (hi.x - lo.x) / 2 / math.tan(hfov / 2)) * 1.1
    # a game point (x, y, z) is at Blender (x, -z, y): the front is -Y, the kerb side +X
    dirs = {"front": Vector((0.8, -1.0, 0.45)), "rear": Vector((-0.8, 1.0, 0.45)), "side": Vector((1.0, 0, 0.15)),
            "left": Vector((-1.0, 0, 0.15)), "top": Vector((0.001, 0.001, 1.0)), "low": Vector((0.9, -0.6, 0.12)),
            "face": Vector((0.25, -1.0, 0.2)), "street": Vector((0.35, -1.0, 0.55))}
    v = dirs[view].normalized()
    co.location = c + v * d
    look = (c - co.location).normalized()
    co.rotation_euler = look.to_track_quat("-Z", "Y").to_euler()
    return co


def eye_camera(node, fov=75.0):
    """A camera at a node, looking along the node's +z as the game reads it (Blender -Y)."""
    s = bpy.context.scene
    cam = bpy.data.cameras.new("cam")
    cam.lens_unit = "FOV"
    cam.angle = math.radians(fov)
    cam.clip_start = 0.02
    co = bpy.data.objects.new("cam", cam)
    s.collection.objects.link(co)
    s.camera = co
    bpy.context.view_layer.update()
    m = node.matrix_world
    co.location = m.translation
    ahead = (m.to_3x3() @ Vector((0, -1, 0))).normalized()
    co.rotation_euler = ahead.to_track_quat("-Z", "Y").to_euler()
    return co


def street(files, gap=1.2):
    """Lays the models out as rows of a street seen from the front: buildings at the back, then
    the vehicles side on, then the riders and the props."""
    rows = {"building": [], "vehicle": [], "front": []}
    for f in files:
        n = os.path.basename(f)
        kind = ("building" if n.startswith("building_") else
                "vehicle" if n.startswith(("bus_", "car_", "van")) else "front")
        rows[kind].append(f)
    allobjs = []
    depth = {"building": -14.0, "vehicle": 0.0, "front": 7.0}
    for kind, group in rows.items():
        placed = []
        for f in group:
            holder, objs = load(f)
            if kind == "vehicle":
                holder.rotation_euler = (0, 0, math.radians(90))  # side on: the front toward -x
            lo, hi = bounds(objs)
            placed.append((holder, objs, lo, hi))
            allobjs += objs
        width = sum(hi.x - lo.x for _, _, lo, hi in placed) + gap * max(0, len(placed) - 1)
        x = -width / 2
        for holder, objs, lo, hi in placed:
            # Blender x is the game's x; Blender -y is the game's z. Each row lines up its fronts.
            holder.location.x += x - lo.x
            holder.location.y += -depth[kind] - (lo.y if kind == "building" else (lo.y + hi.y) / 2)
            x += (hi.x - lo.x) + gap
    return allobjs


def main(argv):
    ap = argparse.ArgumentParser(prog="preview.py", description="Renders .glb models to PNG.")
    ap.add_argument("out")
    ap.add_argument("files", nargs="+")
    ap.add_argument("--view", default="front")
    ap.add_argument("--eye", help="render from this node (e.g. eye_hood), looking forward")
    ap.add_argument("--size", default="800x500")
    ap.add_argument("--samples", type=int, default=16)
    ap.add_argument("--engine", choices=("cycles", "eevee"), default="cycles")
    ap.add_argument("--sheet")
    ap.add_argument("--frame", help="CLIP:SECONDS, pose every animated node at that time")
    ap.add_argument("--gap", type=float, default=1.5)
    ap.add_argument("--street", help="lay all the files out as a street into one picture OUT/NAME")
    ap.add_argument("--backfaces", action="store_true", help="paint faces seen from behind red (finds flipped faces)")
    a = ap.parse_args(argv)
    size = tuple(int(v) for v in a.size.split("x"))
    os.makedirs(a.out, exist_ok=True)
    if a.street:
        clear()
        setup_world(size, a.samples, a.engine)
        objs = street(a.files)
        lo, hi = bounds(objs)
        camera(lo, hi, a.view, fov=38.0)
        bpy.context.scene.render.filepath = os.path.join(a.out, a.street)
        bpy.context.scene.render.image_settings.file_format = "JPEG" if a.street.endswith(".jpg") else "PNG"
        bpy.context.scene.render.image_settings.quality = 88
        bpy.ops.render.render(write_still=True)
        print("preview:", bpy.context.scene.render.filepath, flush=True)
        return
    groups = [[f] for f in a.files] if not a.sheet else [a.files]
    for group in groups:
        clear()
        setup_world(size, a.samples, a.engine)
        allobjs = []
        x = 0.0
        for f in group:
            holder, objs = load(f)
            if a.frame:
                pose_at(objs, a.frame)
            lo, hi = bounds(objs)
            holder.location.x += x - lo.x  # side by side along the game's x
            x += (hi.x - lo.x) + a.gap
            allobjs += objs
        if a.backfaces:
            paint_backfaces()
        if a.eye:
            node = next(o for o in allobjs if o.name == a.eye)
            eye_camera(node)
        else:
            lo, hi = bounds(allobjs)
            camera(lo, hi, a.view)
        name = a.sheet or os.path.splitext(os.path.basename(group[0]))[0] + "_" + (a.eye or a.view)
        bpy.context.scene.render.filepath = os.path.join(a.out, name + ".png")
        bpy.ops.render.render(write_still=True)
        print("preview:", bpy.context.scene.render.filepath, flush=True)


if __name__ == "__main__":
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    try:
        main(argv)
    except SystemExit as e:
        sys.stdout.flush()
        os._exit(0 if e.code in (None, 0) else 1)
    except Exception:
        import traceback
        traceback.print_exc()
        sys.stdout.flush()
        os._exit(1)
    sys.stdout.flush()
    os._exit(0)
