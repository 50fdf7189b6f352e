#!/usr/bin/env python3
"""Fails when the checked-in scenes differ from what the generator makes now.

    python3 tools/scenegen/check.py [ASSETS_DIR]

Regenerates into a temporary folder and compares every generated file with ASSETS_DIR (default:
the repository's assets/). On a difference it names the files and the first differing line;
run tools/scenegen/build.py and commit the result to fix it."""
import difflib
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
assets = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(here, "..", "..", "assets"))
with tempfile.TemporaryDirectory() as tmp:
    r = subprocess.run([sys.executable, os.path.join(here, "build.py"), "--out", tmp], capture_output=True, text=True)
    if r.returncode != 0:
        sys.stderr.write(r.stderr)
        sys.exit("check: the generator failed")
    bad = []
    for dirpath, _, names in os.walk(tmp):
        for n in sorted(names):
            new = os.path.join(dirpath, n)
            rel = os.path.relpath(new, tmp)
            old = os.path.join(assets, rel)
            want = open(new, encoding="utf-8").read().splitlines()
            have = open(old, encoding="utf-8").read().splitlines() if os.path.exists(old) else None
            if have is None:
                bad.append(f"{rel}: missing from {assets}")
            elif have != want:
                diff = list(difflib.unified_diff(have, want, "checked-in/" + rel, "generated/" + rel, n=1, lineterm=""))
                bad.append(f"{rel}: differs\n" + "\n".join(diff[:12]))
    if bad:
        print("\n".join(bad))
        sys.exit(f"check: {len(bad)} generated file(s) out of date; run python3 tools/scenegen/build.py")
    print("check: generated scenes match the checked-in ones")
