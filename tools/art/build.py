"""Builds the game's models and writes them as glTF binary files.

    blender --background --factory-startup -t 4 --python tools/art/build.py -- OUT_DIR [NAME...]
    blender --background --python tools/art/build.py -- --help

Each model is built in an empty scene from catalogue.py's list (all of them, or the NAMEs given)
and exported to OUT_DIR/NAME.glb. The export is deterministic: no random numbers without a fixed
seed, no dates, nothing read from the machine.
"""
import argparse
import importlib
import os
import sys
import time

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import catalogue  # noqa: E402
import kit  # noqa: E402


def fresh_scene():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    importlib.reload(kit)
    s = bpy.context.scene
    s.render.fps = 30
    s.frame_start = 0
    s.frame_end = 0
    s.frame_set(0)


def export(path):
    bpy.ops.export_scene.gltf(
        filepath=path, export_format="GLB", export_yup=True, export_apply=False, export_extras=True,
        export_colors=False, export_cameras=False, export_lights=False, export_texcoords=True,
        export_normals=True, export_tangents=False, export_materials="EXPORT", export_image_format="NONE",
        export_animations=True, export_nla_strips=True, export_force_sampling=True, export_frame_range=False,
        export_def_bones=False, export_skins=True, export_all_influences=False, export_morph=False,
        export_current_frame=False, export_reset_pose_bones=True, export_optimize_animation_size=True,
        export_anim_single_armature=True, use_selection=False, check_existing=False)


def build_one(name, out):
    entry = catalogue.MODELS[name]
    fresh_scene()
    module, func = entry["build"].split(".")
    mod = importlib.import_module(module)
    importlib.reload(mod)
    root = getattr(mod, func)()
    if root.name != name:
        raise SystemExit(f"build: {entry['build']} made a root called {root.name}, not {name}")
    tris = sum(kit.triangles_of(o) for o in bpy.data.objects)
    path = os.path.join(out, name + ".glb")
    export(path)
    return tris, os.path.getsize(path)


def main(argv):
    ap = argparse.ArgumentParser(prog="build.py", description="Builds the models into OUT_DIR as .glb files.")
    ap.add_argument("out", help="folder to write NAME.glb files into (made if missing)")
    ap.add_argument("names", nargs="*", help="models to build (default: all of catalogue.py)")
    args = ap.parse_args(argv)
    names = args.names or list(catalogue.MODELS)
    unknown = [n for n in names if n not in catalogue.MODELS]
    if unknown:
        raise SystemExit(f"build: unknown model(s): {' '.join(unknown)}")
    os.makedirs(args.out, exist_ok=True)
    t0 = time.time()
    for i, name in enumerate(names):
        tris, size = build_one(name, args.out)
        print(f"build: [{i + 1}/{len(names)}] {name}.glb  {tris} triangles  {size / 1024:.1f} KiB", flush=True)
    print(f"build: {len(names)} model(s) in {time.time() - t0:.1f} s", flush=True)


if __name__ == "__main__":
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    try:
        main(argv)
    except SystemExit as e:
        if e.code not in (None, 0):
            print(e.code if isinstance(e.code, str) else f"build: failed ({e.code})", file=sys.stderr)
            sys.stdout.flush()
            os._exit(1)
        os._exit(0)
    except Exception:
        import traceback
        traceback.print_exc()
        sys.stdout.flush()
        os._exit(1)
    sys.stdout.flush()
    os._exit(0)
