#!/usr/bin/env bash
# The Win32 window's batch against the Windows command line's, under Wine: the
# same 1000 pictures as bench/window-batch.sh, converted by "Convert ALL
# files" in bmp24to8.exe (pressed by tests/windows/windowdriver.exe, which
# returns when the batch has ended) and by `bmp24to8-cli.exe -j 1`, each timed
# from the start of the Wine program that runs it to its end, taking turns.
# Prints the medians and their ratio.
#
#   BENCH_DIR=/dev/shm/bench bash bench/win32-batch.sh [RUNS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs="${1:-5}"
windows="${BENCH_WINDOWS_BUILD_DIR:-$root/build-bench-windows}"
WINDOWS_BUILD_DIR="$windows" SKIP_SETUP=1 bash "$root/tools/build-windows.sh" >/dev/null
wine=/usr/lib/wine/wine64

make_batch
mkdir -p "$batch/win32" "$batch/cli"
start_desktop
export WINEPREFIX="$windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
[ -d "$WINEPREFIX" ] || "$wine" cmd /c exit >/dev/null 2>&1 </dev/null
"${wine%/*}/wineserver" -p
# The window starts in the destination folder, with the pictures opened as its source.
(cd "$batch/win32" && exec "$wine" "$windows/bmp24to8.exe" "Z:${batch//\//\\}\\src" >/dev/null 2>&1) &
window=$!
trap '"$wine" "$windows/windowdriver.exe" close >/dev/null 2>&1; kill $window $wm $xvfb 2>/dev/null; "${wine%/*}/wineserver" -k; rm -rf "$batch/win32" "$batch/cli"' EXIT
now() { date +%s%N; }

win32_ms=()
cli_ms=()
for run in $(seq 1 "$runs"); do
    rm -f "$batch/win32"/*.bmp "$batch/cli"/*.bmp
    started=$(now)
    "$wine" "$windows/windowdriver.exe" convert 1 boot >/dev/null
    win32_ms+=("$(( ($(now) - started) / 1000000 ))")
    started=$(now)
    (cd "$batch" && "$wine" "$windows/cli/bmp24to8-cli.exe" -j 1 --dest cli 'src\*.bmp')
    cli_ms+=("$(( ($(now) - started) / 1000000 ))")
done
echo "1000 pictures of 320 x 240, 200 colours, under Wine; medians of $runs runs"
compare_batches "bmp24to8.exe, \"Convert ALL files\"" "bmp24to8-cli.exe -j 1" "$batch/win32" "$batch/cli" "${win32_ms[*]}" "${cli_ms[*]}"
