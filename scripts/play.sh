#!/usr/bin/env bash
# Sets up, builds and starts the game. On a machine without a display (no DISPLAY or
# WAYLAND_DISPLAY, or the window fails to open) it says so in one line and plays all ten levels
# headless with `busgame autoplay` instead.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
log=$here/build/setup.log
mkdir -p "$here/build"
echo "play: setting up and building (the first time installs packages and takes a few minutes; log in $log)"
if ! "$here/scripts/setup.sh" "$here/build" >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "play: setup failed; the whole log is in $log" >&2
    exit 1
fi
busgame=$here/build/app/busgame

# The headless run plays on a saves folder of its own, so it never unlocks levels in the
# player's real progress.
headless() {
    echo "play: $1; playing all ten levels headless with busgame autoplay instead"
    saves=$(mktemp -d)
    trap 'rm -rf "$saves"' EXIT
    "$busgame" --data-dir "$saves" autoplay --levels 1-10
}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    headless "no display here (neither DISPLAY nor WAYLAND_DISPLAY is set)"
    exit
fi
started=$SECONDS
code=0
"$busgame" "$@" || code=$?
# A window that fails to open ends the game at once; a game that ran a while and then failed
# is reported as it is.
if [ "$code" -ne 0 ] && [ $((SECONDS - started)) -lt 10 ]; then
    headless "the window did not open (busgame exited with $code)"
    exit
fi
exit "$code"
