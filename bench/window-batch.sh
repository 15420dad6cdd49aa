#!/usr/bin/env bash
# The window's batch against the command line's: 1000 pictures of 320 x 240
# and 200 colours, converted by "Convert ALL files" in the window shown on an
# X server of its own with a window manager (from the press to the closing
# beep), and by `bmp24to8-cli -j 1` (from its start to its end), taking turns,
# with `sync` before each run. Prints the medians and their ratio.
#
#   bash bench/window-batch.sh [RUNS]
#   BENCH_DIR=/dev/shm/bench bash bench/window-batch.sh 7   # in memory: the window, not the disk
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs="${1:-5}"

make_batch
start_desktop
trap 'kill $wm $xvfb 2>/dev/null; rm -rf "$batch/window" "$batch/cli"' EXIT

window_ms=()
cli_ms=()
for run in $(seq 1 "$runs"); do
    rm -rf "$batch/window" "$batch/cli"
    mkdir -p "$batch/window" "$batch/cli"
    sync
    window_ms+=("$("$build/bench/windowbench" --batch "$batch/src" "$batch/window")")
    sync
    started=$(date +%s%N)
    "$cli" -j 1 --dest "$batch/cli" "$batch"/src/*.bmp
    cli_ms+=("$(( ($(date +%s%N) - started) / 1000000 ))")
done
echo "1000 pictures of 320 x 240, 200 colours; medians of $runs runs, sync before each"
compare_batches "window, \"Convert ALL files\" to the beep" "bmp24to8-cli -j 1" "$batch/window" "$batch/cli" "${window_ms[*]}" "${cli_ms[*]}"
