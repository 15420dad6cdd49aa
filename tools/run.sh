#!/usr/bin/env bash
# Installs what the window needs, builds, and starts the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
SETUP=window "$root/tools/build.sh" >&2
exec "$build/app/bmp24to8" "$@"
