#!/usr/bin/env bash
# Runs the Khronos glTF validator (npm's gltf-validator, installed into a temporary folder) over
# every model in assets/models/ (or the folder given). Needs node and npm (Debian: nodejs, npm).
#
# Usage: scripts/validate_models.sh [models-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]; then
    sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
fi
models=$(cd "${1:-$here/assets/models}" && pwd)
if ! command -v npm >/dev/null; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "validate_models: needs node and npm (Debian packages nodejs, npm); installing them needs root" >&2
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "validate_models: installing gltf-validator"
(cd "$tmp" && npm install --silent --no-audit --no-fund gltf-validator@2.0.0-dev.3.10 >/dev/null)
NODE_PATH="$tmp/node_modules" node "$here/tools/art/validate.js" "$models"
