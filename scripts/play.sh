#!/usr/bin/env bash
# Sets up, builds and starts the game. On a machine without a display (no DISPLAY or
# WAYLAND_DISPLAY, or the window fails to open) it says so in one line and plays all ten levels
# headless with `busgame autoplay` instead.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build" >/dev/null
busgame=$here/build/app/busgame

headless() {
    echo "play: $1; playing all ten levels headless with busgame autoplay instead"
    exec "$busgame" autoplay --levels 1-10
}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    headless "no display here (neither DISPLAY nor WAYLAND_DISPLAY is set)"
fi
started=$SECONDS
code=0
"$busgame" "$@" || code=$?
# A window that fails to open ends the game at once; a game that ran a while and then failed
# is reported as it is.
if [ "$code" -ne 0 ] && [ $((SECONDS - started)) -lt 10 ]; then
    headless "the window did not open (busgame exited with $code)"
fi
exit "$code"
