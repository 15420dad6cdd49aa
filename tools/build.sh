#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR), after
# installing what is missing (tools/setup.sh; SETUP=window installs only what
# the window needs, SKIP_SETUP=1 nothing).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
[ -n "${SKIP_SETUP:-}" ] || "$root/tools/setup.sh" ${SETUP:-}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" --parallel
