#!/usr/bin/env bash
# Makes every model of the game under assets/models/ (glTF binary) with Blender, headless, from the
# scripts in tools/art/. Run it again and it writes the same files: the models are built from code
# with fixed numbers only, and the export carries no dates.
#
# Usage: scripts/make_models.sh [--check] [output-dir] [model...]
#   (default output: assets/models of this checkout; default models: all of tools/art/catalogue.py)
#   --check  rebuilds into a temporary folder and compares with assets/models (tools/art/check.py)
# Blender (and the numpy its glTF exporter needs) are installed here when missing, as root on Debian.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]; then
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
fi

tools=(blender python3-numpy)
missing=()
for p in "${tools[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "make_models: needs ${missing[*]} (Debian packages); installing them needs root" >&2
        exit 1
    fi
    echo "make_models: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Blender takes its Python from the first python3 on PATH: let it find the system one it was built with.
PATH="$(dirname "$(command -v blender)"):$PATH"
if [ "${1:-}" = "--check" ]; then
    exec python3 "$here/tools/art/check.py" --regenerate "$here/assets/models"
fi
out=${1:-$here/assets/models}
shift || true
mkdir -p "$out"
# A few threads: the machine is shared, and the models are small.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! blender --background --factory-startup -t 4 --python "$here/tools/art/build.py" -- "$out" "$@" >"$log" 2>&1; then
    grep -vE '^[0-9:]+ \| INFO' "$log" | tail -40 >&2
    echo "make_models: the build failed" >&2
    exit 1
fi
grep -E '^build' "$log"
python3 "$here/tools/art/check.py" "$out"
