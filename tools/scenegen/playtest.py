#!/usr/bin/env python3
"""Plays levels of "scene_day" headless through `busgame drive`: starts the level, taps the
engine-start button (after the opening story, or skipping it with --skip; again whenever an opening
shows it again), lets the bus's Autopilot drive Levels[i]/Route and waits until "Level<i>" is saved.
Taps go through the driver's `click`, the UI's own hit test: what covers a button stops them as it
stops a player's finger. Prints a short log of what happened.

    python3 tools/scenegen/playtest.py BUSGAME_EXE [LEVEL_NUMBER ...] [--timeout SECONDS] [-v]
"""
import argparse
import json
import subprocess
import sys
import tempfile


class Driver:
    def __init__(self, exe, data_dir, extra=()):
        self.p = subprocess.Popen([exe, "--no-ads", "--data-dir", data_dir] + list(extra) + ["drive"], stdin=subprocess.PIPE,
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
        """Ends the session; the exit status of the game (non-zero: it failed or a sanitizer
        reported a fault)."""
        try:
            self(cmd="quit")
        except Exception:
            pass
        return self.p.wait(timeout=30)


def play(exe, number, timeout, verbose, skip=False, extra=()):
    index = number - 1
    with tempfile.TemporaryDirectory() as data:
        d = Driver(exe, data, extra)
        try:
            d(cmd="load", scene="scene_day", level=index)
            d.events()
            log = []
            started = False
            saved = False
            aborted = []
            t = 0.0
            bus = "/Bus"
            gm = next(c["fields"] for c in d(cmd="get", path="/GameManager")["object"]["components"]
                      if c["type"] == "GameManager")
            # The opening that holds the level before the engine-start key: its scene and its skip.
            story = {1: (gm["cameraa"][0], gm["skip"][0]), 3: (gm["obj"][13], gm["skip"][1]),
                     9: (gm["obj"][19], gm["skip"][4])}.get(number)
            engine = gm["engineStart"]

            def live(p):
                return bool(p) and d(cmd="get", path=p)["object"]["active_in_hierarchy"]

            def tap(p):
                """A finger on the middle of the button; whether it reached it (the press runs in
                the next frame)."""
                return d(cmd="click", path=p)["reached"] == p

            seen = False  # the opening scene has shown (it starts a moment after the level)
            while t < timeout:
                if not started:
                    if story and live(story[0]):
                        seen = True
                    if story and skip and live(story[1]) and tap(story[1]):
                        log.append(f"{t:6.1f} skipped the opening")
                waiting = not started and story and number != 1 and ((not seen and t < 3) or live(story[0]))
                # Like a player: the key is tapped whenever it shows (an opening that takes the
                # controls away shows it again at its end).
                if not waiting and live(engine):
                    if tap(engine):
                        if not started:
                            d(cmd="set", path=bus, type="Autopilot",
                              fields={"enabled": True, "path": f"/Level{number}/Route"})
                        log.append(f"{t:6.1f} engine {'restarted' if started else 'started, autopilot on'}")
                        started = True
                d(cmd="advance", seconds=0.5)
                t += 0.5
                for e in d.events():
                    k, data_ = e["kind"], e["data"]
                    if k == "pref_write" and data_.get("key") == f"Level{index}":
                        saved = True
                    if k == "aborted":
                        aborted.append(data_)
                    if verbose or k in ("pref_write", "aborted", "scene_load", "scene_load_failed"):
                        log.append(f"{e['time']:6.1f} {k} {json.dumps(data_)}")
                    elif k == "sound":
                        log.append(f"{e['time']:6.1f} sound {data_.get('clip')}")
                if verbose and int(t * 2) % 10 == 0:
                    o = d(cmd="get", path=bus)["object"]
                    ap = next(c for c in o["components"] if c["type"] == "Autopilot")
                    log.append(f"{t:6.1f} bus at {[round(x, 1) for x in o['position']]} next wp "
                               f"{ap['fields'].get('next_waypoint')}")
                if saved:
                    break
            # A step that a missing reference ended is a fault of the content, even if the level ends.
            if aborted:
                log.append(f"{len(aborted)} step(s) aborted")
        finally:
            rc = d.close()
        if rc != 0:
            log.append(f"the game exited with status {rc}")
        return saved and not aborted and rc == 0, t, log


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("exe")
    ap.add_argument("levels", nargs="*", type=int, default=[1, 2, 3])
    ap.add_argument("--timeout", type=float, default=400)
    ap.add_argument("-v", "--verbose", action="store_true")
    ap.add_argument("--skip", action="store_true", help="press the skip button of an opening as soon as it shows")
    ap.add_argument("--fps", type=float, help="frames per second of game time (the driver's default otherwise)")
    args = ap.parse_args()
    failed = 0
    for n in args.levels:
        ok, t, log = play(args.exe, n, args.timeout, args.verbose, args.skip,
                         ['--fps', str(args.fps)] if args.fps else [])
        print(f"level {n}: {'completed' if ok else 'NOT completed'} after {t:.1f} s of game time")
        if not ok or args.verbose:
            print("\n".join("    " + line for line in log))
        failed += not ok
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
