#!/usr/bin/env python3
"""Plays levels of "scene_day" headless through `busgame drive`: starts the level, presses the
engine-start button (skipping a story first), lets the bus's Autopilot drive Levels[i]/Route and
waits until "Level<i>" is saved. Prints a short log of what happened.

    python3 tools/scenegen/playtest.py BUSGAME_EXE [LEVEL_NUMBER ...] [--timeout SECONDS] [-v]
"""
import argparse
import json
import subprocess
import sys
import tempfile


class Driver:
    def __init__(self, exe, data_dir):
        self.p = subprocess.Popen([exe, "--no-ads", "--data-dir", data_dir, "drive"], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.since = 0

    def __call__(self, **cmd):
        self.p.stdin.write(json.dumps(cmd) + "\n")
        self.p.stdin.flush()
        ans = json.loads(self.p.stdout.readline())
        if not ans.get("ok"):
            raise RuntimeError(f"{cmd}: {ans.get('error')}")
        return ans

    def events(self):
        ans = self(cmd="trace", since=self.since)
        self.since = ans["next"]
        return ans["events"]

    def close(self):
        try:
            self(cmd="quit")
        except Exception:
            pass
        self.p.wait(timeout=10)


def find_button(tree, op):
    """The path of the first object whose Button binds `op` (walks the scene with get)."""
    raise NotImplementedError


def play(exe, number, timeout, verbose):
    index = number - 1
    with tempfile.TemporaryDirectory() as data:
        d = Driver(exe, data)
        try:
            d(cmd="load", scene="scene_day", level=index)
            d.events()
            log = []
            started = False
            saved = False
            t = 0.0
            bus = "/Bus"
            while t < timeout:
                if not started:
                    es = d(cmd="get", path="/Canvas/engineStart")["object"]
                    if es["active_in_hierarchy"]:
                        # A story in front of the button takes presses first: skip it.
                        for skip in ("/Level3/StoryScene/Skip", "/Level9/StoryScene/Skip"):
                            try:
                                if d(cmd="get", path=skip)["object"]["active_in_hierarchy"]:
                                    d(cmd="press", path=skip)
                            except RuntimeError:
                                pass
                        r = d(cmd="press", path="/Canvas/engineStart")
                        if r.get("pressed"):
                            started = True
                            d(cmd="set", path=bus, type="Autopilot",
                              fields={"enabled": True, "path": f"/Level{number}/Route"})
                            log.append(f"{t:6.1f} engine started, autopilot on")
                d(cmd="advance", seconds=0.5)
                t += 0.5
                for e in d.events():
                    k, data_ = e["kind"], e["data"]
                    if k == "pref_write" and data_.get("key") == f"Level{index}":
                        saved = True
                    if verbose or k in ("pref_write", "aborted", "scene_load", "scene_load_failed"):
                        log.append(f"{e['time']:6.1f} {k} {json.dumps(data_)}")
                    elif k == "sound":
                        log.append(f"{e['time']:6.1f} sound {data_.get('clip')}")
                if verbose and int(t * 2) % 10 == 0:
                    o = d(cmd="get", path=bus)["object"]
                    ap = next(c for c in o["components"] if c["type"] == "Autopilot")
                    log.append(f"{t:6.1f} bus at {[round(x, 1) for x in o['position']]} next wp "
                               f"{ap.get('next_waypoint')}")
                if saved:
                    break
            return saved, t, log
        finally:
            d.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("exe")
    ap.add_argument("levels", nargs="*", type=int, default=[1, 2, 3])
    ap.add_argument("--timeout", type=float, default=400)
    ap.add_argument("-v", "--verbose", action="store_true")
    args = ap.parse_args()
    failed = 0
    for n in args.levels:
        ok, t, log = play(args.exe, n, args.timeout, args.verbose)
        print(f"level {n}: {'completed' if ok else 'NOT completed'} after {t:.1f} s of game time")
        if not ok or args.verbose:
            print("\n".join("    " + line for line in log))
        failed += not ok
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
