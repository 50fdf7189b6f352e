#!/usr/bin/env bash
# The bus's handling, measured through the game itself (busgame drive, headless): for each vehicle
# of the shop, chosen as a player would (owned and selected), the bus of "scene_day" is put on a
# long flat straight and driven with the keyboard's throttle. Prints one line per vehicle:
#   handling: <vehicle>: 0-50 km/h X s, top speed Y km/h, coast from 50 km/h Z m
# and, when every vehicle drives alike, one line without the name.
#
# Usage: bench/handling.sh [--busgame PATH] [--vehicles N]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
busgame=$here/build/app/busgame
vehicles=""
while [ $# -gt 0 ]; do
    case $1 in
    --busgame) busgame=$2; shift 2 ;;
    --vehicles) vehicles=$2; shift 2 ;;
    -h | --help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "handling.sh: unknown argument $1 (try --help)" >&2; exit 2 ;;
    esac
done
[ -x "$busgame" ] || { echo "handling.sh: no game at $busgame (build it first, or --busgame PATH)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
exec python3 - "$busgame" "$work" "$vehicles" <<'PY'
import json, subprocess, sys

busgame, work, count = sys.argv[1], sys.argv[2], sys.argv[3]
STEP = 0.05  # seconds of game time between readings


class Drive:
    def __init__(self, data_dir):
        self.p = subprocess.Popen([busgame, "--data-dir", data_dir, "--no-ads", "drive"], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def __call__(self, **cmd):
        self.p.stdin.write(json.dumps(cmd) + "\n")
        self.p.stdin.flush()
        answer = json.loads(self.p.stdout.readline())
        if not answer.get("ok"):
            sys.exit(f"handling.sh: {cmd['cmd']} failed: {answer.get('error')}")
        return answer

    def close(self):
        self.p.stdin.close()
        self.p.wait()


def component(obj, type_):
    return next(c["fields"] for c in obj["object"]["components"] if c["type"] == type_)


def measure(index):
    d = Drive(f"{work}/v{index}")
    d(cmd="set_pref", key=f"Vehicle{index}", value=1)
    d(cmd="set_pref", key="SelectedVehicle", value=index)
    d(cmd="load", scene="scene_day", level=1)
    bus = d(cmd="get", path="/Bus")
    chosen = component(bus, "ChosenVehicle")["chosen"]
    if chosen != index:
        sys.exit(f"handling.sh: the bus is vehicle {chosen}, not the selected {index}")
    # A 4 km straight of level ground far from every level (region 0's field, moved and stretched).
    d(cmd="set", path="/World/Region0/Ground", position=[-5000, -0.5, 1800], type="BoxCollider",
      fields={"size": [60, 1, 4400]})
    d(cmd="set", path="/Bus", position=[-5000, 0.2, 0], rotation=[0, 0, 0])
    d(cmd="advance", seconds=2)
    d(cmd="press", path="/Canvas/engineStart")
    d(cmd="advance", seconds=1)

    def state():
        b = d(cmd="get", path="/Bus")
        return component(b, "BusController")["speed"] * 3.6, b["object"]["position"][2]

    # 0-50 km/h, then let go and coast to a stop.
    d(cmd="input", key="up", down=True)
    t = 0.0
    while state()[0] < 50:
        d(cmd="advance", seconds=STEP)
        t += STEP
        if t > 120:
            sys.exit(f"handling.sh: vehicle {index} never reached 50 km/h")
    d(cmd="input", key="up", down=False)
    _, z0 = state()
    coast = 0.0
    while True:
        d(cmd="advance", seconds=STEP)
        v, z = state()
        coast += STEP
        if v < 0.5:
            break
        if coast > 600:
            sys.exit(f"handling.sh: vehicle {index} still rolls after 10 minutes")
    distance = z - z0
    # Top speed: full throttle until the speed stops rising (a second gains under 0.05 km/h).
    d(cmd="input", key="up", down=True)
    top, last, run = 0.0, -1.0, 0.0
    while run < 150:
        d(cmd="advance", seconds=1)
        run += 1
        top = max(top, state()[0])
        if top - last < 0.05:
            break
        last = top
    d(cmd="quit")
    d.close()
    return t, top, distance


first = Drive(f"{work}/count")
first(cmd="load", scene="scene_day", level=1)
n = len(component(first(cmd="get", path="/Bus"), "ChosenVehicle")["vehicles"])
first(cmd="quit")
first.close()
if count:
    n = min(n, int(count))
rows = []
for i in range(n):
    print(f"handling.sh: vehicle {i} of {n}...", file=sys.stderr)
    rows.append(measure(i))
lines = [f"0-50 km/h {t:.1f} s, top speed {top:.0f} km/h, coast from 50 km/h {dist:.0f} m" for t, top, dist in rows]
if len(set(lines)) == 1:
    print(f"handling: {lines[0]}")
else:
    for i, line in enumerate(lines):
        print(f"handling: vehicle {i}: {line}")
PY
