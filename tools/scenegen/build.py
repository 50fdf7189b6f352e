#!/usr/bin/env python3
"""Writes the game's scenes and material library from the level and screen descriptions.

    python3 tools/scenegen/build.py [--out ASSETS_DIR]

The output is checked in under assets/; a test regenerates it into a temporary folder and fails
on any difference (run this after changing anything under tools/scenegen/)."""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True

from sg.core import dumps  # noqa: E402
from sg.materials import MATERIALS  # noqa: E402
from sg import sound  # noqa: E402
import scene_day  # noqa: E402
from screens import mainmenu, mainmenu1, startup, vehicle_selection  # noqa: E402

# The build list: index 0 is the start-up screen.
BUILD = [("startup", "startup.json", startup.build),
         ("mainmenu", "mainmenu.json", mainmenu.build),
         ("MainMenu1", "MainMenu1.json", mainmenu1.build),
         ("VehicleSelectionN", "VehicleSelectionN.json", vehicle_selection.build),
         ("scene_day", "scene_day.json", scene_day.build)]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--out", default=os.path.normpath(os.path.join(here, "..", "..", "assets")),
                    help="assets folder to write (default: the repository's assets/)")
    args = ap.parse_args()
    scenes_dir = os.path.join(args.out, "scenes")
    os.makedirs(scenes_dir, exist_ok=True)
    files = {}
    for name, fname, fn in BUILD:
        t = time.time()
        scene = fn()
        if name != "scene_day":
            sound.click_every_button(scene)  # the menus (scene_day clicks on its panels only)
        files[os.path.join(scenes_dir, fname)] = scene.to_json()
        print(f"scenegen: {name}: {scene.count()} objects ({time.time() - t:.2f} s)", file=sys.stderr)
    files[os.path.join(scenes_dir, "build.json")] = dumps(
        {"scenes": [{"name": n, "file": f} for n, f, _ in BUILD]})
    files[os.path.join(args.out, "materials.json")] = dumps({k: MATERIALS[k] for k in sorted(MATERIALS)})
    for path, text in sorted(files.items()):
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    print(f"scenegen: wrote {len(files)} files under {args.out}", file=sys.stderr)


if __name__ == "__main__":
    main()
