#!/usr/bin/env bash
# Installs puppeteer-core (web/test/package.json) from npm once into the web cache, keyed by the
# package file, and prints the node_modules folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cache=${BUSGAME_WEB_CACHE:-$HOME/.cache/busgame-web}
modules=$cache/node-$(sha256sum <"$here/web/test/package.json" | cut -c1-16)
if [ ! -f "$modules/.complete" ]; then
    echo "web: installing puppeteer-core into $modules" >&2
    rm -rf "$modules"
    mkdir -p "$modules"
    cp "$here/web/test/package.json" "$modules/"
    (cd "$modules" && npm install --no-audit --no-fund --loglevel=error >/dev/null)
    touch "$modules/.complete"
fi
echo "$modules/node_modules"
