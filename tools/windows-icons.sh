#!/usr/bin/env bash
# Makes the Windows windows' icons, win32/main.ico and win32/errorlist.ico, from
# the icons the Linux window draws (16, 32 and 48 pixels as 32-bit bitmaps, 256 as PNG,
# as Explorer takes them). The .ico files are kept in the sources, so that the
# Windows build needs no Qt; the windows test checks that they still match.
#
#   bash tools/windows-icons.sh ICONEXPORT [FOLDER]   # FOLDER: win32/ unless given
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
iconexport="$(realpath "$1")"
out="${2:-$root/win32}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for kind in main errorlist; do
    XDG_RUNTIME_DIR="$work" "$iconexport" "$work/$kind" $([ "$kind" = main ] || echo errorlist)
    icotool -c -b 32 -o "$out/$kind.ico" "$work/$kind"/{16,32,48}.png -r "$work/$kind/256.png"
done
