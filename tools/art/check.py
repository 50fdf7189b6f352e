#!/usr/bin/env python3
"""Checks the committed models against what tools/art/catalogue.py promises.

    python3 tools/art/check.py [MODELS_DIR]                 # the files as they are (no blender needed)
    python3 tools/art/check.py --regenerate [MODELS_DIR]    # also rebuilds them with blender and compares

For every model: the file is there and is a glTF binary; its one root node is named like the file;
it has the nodes, clips, materials and root extras it promises; it is within its triangle budget;
it uses only the vertex attributes the renderer reads and no image textures; skins have at most 32
joints; it stands on its origin. Riders are posed: their feet touch the ground while they walk,
`step_up` ends a step higher, `sit` ends with the hips where a seat marker expects them. Vehicles'
wheels sit on the ground and their door clips end at the angles they state. All the files together
stay under 8 MB, and every file in the folder is in the catalogue.

With --regenerate, the models are rebuilt into a temporary folder and compared with the committed
ones: byte for byte first, and where the bytes differ, in a canonical form (the JSON with numbers
rounded to 5 significant digits, and every accessor's values within 1e-5), so that a rebuild on
another machine whose floating-point last bits differ still passes. Exits 77 (skipped) when
blender is not installed.
"""
import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)

import catalogue  # noqa: E402
import glb  # noqa: E402

ALLOWED_ATTRIBUTES = {"POSITION", "NORMAL", "TEXCOORD_0", "JOINTS_0", "WEIGHTS_0"}
MAX_JOINTS = 32
MAX_TOTAL = 8 * 1024 * 1024
SKIP = 77


def check_model(name, entry, path):
    errs = []
    try:
        g = glb.Glb.read(path)
    except (OSError, glb.GlbError, ValueError) as e:
        return [f"{name}: {e}"], None
    j = g.json
    scene = j["scenes"][j.get("scene", 0)]
    roots = scene.get("nodes", [])
    names = g.node_names()
    if len(roots) != 1 or names[roots[0]] != name:
        errs.append(f"{name}: the scene's one root node should be called {name}, found "
                    f"{[names[r] for r in roots]}")
        return errs, g
    root = j["nodes"][roots[0]]
    for key in ("translation", "rotation", "scale", "matrix"):
        if key in root:
            errs.append(f"{name}: the root node has a {key}; it should be the identity")
    missing = [n for n in entry["nodes"] if n not in names]
    if missing:
        errs.append(f"{name}: missing node(s) {', '.join(missing)}")
    clips = [a.get("name") for a in j.get("animations", [])]
    missing = [c for c in entry["clips"] if c not in clips]
    if missing:
        errs.append(f"{name}: missing clip(s) {', '.join(missing)} (has {clips})")
    mats = [m.get("name") for m in j.get("materials", [])]
    missing = [m for m in entry["materials"] if m not in mats]
    if missing:
        errs.append(f"{name}: missing material(s) {', '.join(missing)}")
    extras = root.get("extras", {})
    missing = [k for k in entry["extras"] if k not in extras]
    if missing:
        errs.append(f"{name}: the root's extras lack {', '.join(missing)}")
    tris = g.triangles()
    if tris > entry["budget"]:
        errs.append(f"{name}: {tris} triangles, over its budget of {entry['budget']}")
    if j.get("images") or j.get("textures"):
        errs.append(f"{name}: has image textures; the models use material factors only")
    for mesh in j.get("meshes", []):
        for prim in mesh["primitives"]:
            extra = set(prim["attributes"]) - ALLOWED_ATTRIBUTES
            if extra:
                errs.append(f"{name}: mesh {mesh.get('name')} has attribute(s) {sorted(extra)}")
            if prim.get("mode", 4) != 4:
                errs.append(f"{name}: mesh {mesh.get('name')} is not made of triangles")
            if prim.get("targets"):
                errs.append(f"{name}: mesh {mesh.get('name')} has morph targets")
    for skin in j.get("skins", []):
        if len(skin["joints"]) > MAX_JOINTS:
            errs.append(f"{name}: a skin of {len(skin['joints'])} joints (at most {MAX_JOINTS})")
    for m in j.get("materials", []):
        if m.get("doubleSided"):
            errs.append(f"{name}: material {m.get('name')} is double-sided")
        if m.get("name", "").startswith("lamp_") or m.get("name") in ("display", "window_night", "arrow_lit"):
            if not any(m.get("emissiveFactor", [0, 0, 0])):
                errs.append(f"{name}: material {m.get('name')} should be emissive")
    # each lamp its own node with one primitive, so that it can be lit on its own
    for i, n in enumerate(names):
        node = j["nodes"][i]
        if (n.startswith("lamp_") or n.startswith("indicator_") or n.startswith("light_")) and "mesh" in node:
            prims = j["meshes"][node["mesh"]]["primitives"]
            if len(prims) != 1:
                errs.append(f"{name}: lamp node {n} has {len(prims)} primitives, should have one")
    errs += check_placement(name, entry, g, extras)
    # the poses can only be checked once the clips they use are there
    if entry["kind"] == "rider" and "body" in names and all(c in clips for c in ("walk", "step_up", "sit")):
        errs += check_rider(name, g, extras)
    if entry["kind"] == "vehicle" and (not extras.get("door_open_angles") or
                                      all(c in clips for c in ("door_open", "door_close"))):
        errs += check_vehicle(name, g, extras)
    return errs, g


def extent(points):
    lo = [min(p[k] for p in points) for k in range(3)]
    hi = [max(p[k] for p in points) for k in range(3)]
    return lo, hi


def check_placement(name, entry, g, extras):
    errs = []
    pts = g.world_positions()
    if not pts:
        return [f"{name}: no vertices"]
    lo, hi = extent(pts)
    below = entry.get("below", 0.0)
    if lo[1] < -0.05 - below or lo[1] > 0.06:
        errs.append(f"{name}: its lowest point is at y = {lo[1]:.3f}; the model should stand on y = 0")
    if entry.get("centred", True):
        for k, axis in ((0, "x"), (2, "z")):
            c = (lo[k] + hi[k]) / 2
            if abs(c) > 0.08 * (hi[k] - lo[k]) + 0.1:
                errs.append(f"{name}: its footprint's centre is at {axis} = {c:.2f}; the origin should be there")
    return errs


def check_rider(name, g, extras):
    errs = []
    body = g.node_names().index("body")
    rest = glb.skinned_positions(g, body)
    lo, hi = extent(rest)
    if abs(hi[1] - extras.get("height", hi[1])) > 0.03:
        errs.append(f"{name}: stands {hi[1]:.2f} m high, its extras say {extras.get('height')}")
    # feet on the ground all through the walk (the lower foot, at every sampled time)
    dur = glb.clip_duration(g, "walk")
    worst = 0.0
    for k in range(8):
        pts = glb.skinned_positions(g, body, "walk", dur * k / 8)
        worst = max(worst, abs(min(p[1] for p in pts)))
    if worst > 0.04:
        errs.append(f"{name}: walking, its lower foot leaves the ground by up to {worst:.3f} m")
    step = extras.get("step_height", 0.35)
    pts = glb.skinned_positions(g, body, "step_up", glb.clip_duration(g, "step_up"))
    low = min(p[1] for p in pts)
    if abs(low - step) > 0.04:
        errs.append(f"{name}: step_up ends with its feet at {low:.3f} m, not on the {step} m step")
    # seated: the hips joint where the seat markers expect it
    names = g.node_names()
    mats = glb.pose(g, "sit", glb.clip_duration(g, "sit"))
    hips = mats[names.index("hips")]
    at = (hips[0][3], hips[1][3], hips[2][3])
    want = (0.0, 0.50, -0.20)
    if max(abs(a - b) for a, b in zip(at, want)) > 0.03:
        errs.append(f"{name}: seated, its hips are at {tuple(round(v, 2) for v in at)}, not {want}")
    return errs


def check_vehicle(name, g, extras):
    errs = []
    names = g.node_names()
    mats = glb.pose(g)
    r = extras.get("wheel_radius", 0.0)
    for n in names:
        if n.startswith("wheel_"):
            y = mats[names.index(n)][1][3]
            if abs(y - r) > 0.02:
                errs.append(f"{name}: {n} has its centre at y = {y:.3f}, its radius is {r}")
    angles = {k: v for k, v in extras.get("door_open_angles", {}).items() if k in names}
    if angles:
        end = glb.pose(g, "door_open", glb.clip_duration(g, "door_open"))
        for leaf, deg in angles.items():
            i = names.index(leaf)
            m0, m1 = mats[i], end[i]
            # the leaf's turn about y: compare its x axis before and after
            a0 = math.atan2(-m0[2][0], m0[0][0])
            a1 = math.atan2(-m1[2][0], m1[0][0])
            turned = math.degrees(a1 - a0)
            if abs(turned - deg) > 1.0:
                errs.append(f"{name}: door_open turns {leaf} by {turned:.1f} degrees, its extras say {deg}")
        closed = glb.pose(g, "door_close", glb.clip_duration(g, "door_close"))
        for leaf in angles:
            i = names.index(leaf)
            if max(abs(closed[i][r][c] - mats[i][r][c]) for r in range(3) for c in range(4)) > 1e-3:
                errs.append(f"{name}: door_close does not bring {leaf} back to where it rests")
    return errs


# ---------------------------------------------------------------------------------------------
# Regeneration


def canonical(value):
    if isinstance(value, float):
        return float(f"{value:.5g}")
    if isinstance(value, list):
        return [canonical(v) for v in value]
    if isinstance(value, dict):
        return {k: canonical(v) for k, v in value.items()}
    return value


def same_model(a_path, b_path):
    """None when the two files hold the same model, else what differs."""
    a_bytes = open(a_path, "rb").read()
    b_bytes = open(b_path, "rb").read()
    if a_bytes == b_bytes:
        return None
    a, b = glb.Glb(a_bytes, a_path), glb.Glb(b_bytes, b_path)
    ja, jb = canonical(a.json), canonical(b.json)
    # byte offsets may shift if a buffer's length changed; the accessors below catch real changes
    for key in sorted(set(ja) | set(jb)):
        if key in ("bufferViews", "buffers"):
            continue
        if ja.get(key) != jb.get(key):
            return f"the JSON's {key} differs"
    if len(a.json.get("accessors", [])) != len(b.json.get("accessors", [])):
        return "a different number of accessors"
    for i in range(len(a.json.get("accessors", []))):
        va, vb = a.accessor(i), b.accessor(i)
        if len(va) != len(vb):
            return f"accessor {i} has {len(va)} values against {len(vb)}"
        for x, y in zip(va, vb):
            if any(abs(p - q) > 1e-5 for p, q in zip(x, y)):
                return f"accessor {i} differs: {x} against {y}"
    return None


def regenerate(models_dir):
    blender = shutil.which("blender")
    if blender is None:
        print("check: blender is not installed; skipping the rebuild (bash scripts/make_models.sh --check installs it)")
        return SKIP
    with tempfile.TemporaryDirectory() as tmp:
        cmd = [blender, "--background", "--factory-startup", "-t", "4", "--python", os.path.join(here, "build.py"),
               "--", tmp]
        # Blender takes its Python from the first python3 on PATH: put its own folder first, so
        # that it finds the system one it was built with (and its numpy), not another one.
        env = dict(os.environ, PATH=os.path.dirname(blender) + os.pathsep + os.environ.get("PATH", ""))
        r = subprocess.run(cmd, capture_output=True, text=True, env=env)
        if r.returncode != 0:
            sys.stderr.write(r.stdout[-3000:] + r.stderr[-3000:])
            print("check: the model build failed")
            return 1
        bad = []
        exact = 0
        for name in catalogue.MODELS:
            new, old = os.path.join(tmp, name + ".glb"), os.path.join(models_dir, name + ".glb")
            if not os.path.exists(old):
                bad.append(f"{name}.glb: missing from {models_dir}")
                continue
            if open(new, "rb").read() == open(old, "rb").read():
                exact += 1
                continue
            why = same_model(new, old)
            if why:
                bad.append(f"{name}.glb: {why}")
        if bad:
            print("\n".join(bad))
            print(f"check: {len(bad)} model(s) out of date; run bash scripts/make_models.sh and commit the result")
            return 1
        print(f"check: the rebuilt models match the committed ones ({exact} byte for byte, "
              f"{len(catalogue.MODELS) - exact} in canonical form)")
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    ap.add_argument("models", nargs="?", default=os.path.normpath(os.path.join(here, "..", "..", "assets", "models")))
    ap.add_argument("--regenerate", action="store_true", help="also rebuild with blender and compare")
    a = ap.parse_args()
    errs = []
    total = 0
    rows = []
    for name, entry in catalogue.MODELS.items():
        path = os.path.join(a.models, name + ".glb")
        if not os.path.exists(path):
            errs.append(f"{name}: {path} is missing")
            continue
        total += os.path.getsize(path)
        e, g = check_model(name, entry, path)
        errs += e
        if g is not None:
            rows.append((name, g.triangles(), os.path.getsize(path)))
    known = {n + ".glb" for n in catalogue.MODELS}
    for f in sorted(os.listdir(a.models)) if os.path.isdir(a.models) else []:
        if f not in known:
            errs.append(f"{f}: in {a.models} but not in catalogue.py")
    if total > MAX_TOTAL:
        errs.append(f"the models take {total / 1e6:.1f} MB, over {MAX_TOTAL / 1e6:.0f} MB")
    for name, tris, size in rows:
        print(f"  {name:24s} {tris:6d} triangles {size / 1024:8.1f} KiB")
    print(f"check: {len(rows)} model(s), {total / 1024 / 1024:.2f} MiB")
    if errs:
        print("\n".join(errs))
        print(f"check: {len(errs)} problem(s)")
        return 1
    if a.regenerate:
        return regenerate(a.models)
    return 0


if __name__ == "__main__":
    sys.exit(main())
