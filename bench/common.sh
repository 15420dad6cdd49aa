# Shared by the benchmark scripts: installs their tools, builds the release
# binaries into build-bench/ (or $BENCH_BUILD_DIR), and gives the helpers that
# read hyperfine's results and a program's peak memory. Sourced, not run.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BENCH_BUILD_DIR:-$root/build-bench}"
work="${BENCH_DIR:-$root/bench/out}"

"$root/tools/setup.sh"
missing=()
for package in hyperfine netpbm imagemagick time eatmydata bsdutils; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]} > 0)); then
    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBMP24TO8_BUILD_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --parallel >/dev/null
cli="$build/cli/bmp24to8-cli"
mkdir -p "$work/src"

# The median of command N (from 1) in a hyperfine CSV export, in milliseconds.
median_ms() { awk -F, -v n="$2" 'NR == n + 1 { printf "%.1f", $4 * 1000 }' "$1"; }
# A command's peak resident memory in MiB.
peak_mib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1 | awk '{ printf "%.1f", $1 / 1024 }'; }
# A seeded picture of bench/makebmp, made once: NAME is WIDTHxHEIGHT-COLOURS-KIND.
picture() {
    local name="$1" size="${1%%-*}" rest="${1#*-}"
    [ -f "$work/src/$name.bmp" ] || "$build/bench/makebmp" "${size%x*}" "${size#*x}" "${rest%-*}" "${rest#*-}" 7 "$work/src/$name.bmp"
    echo "$work/src/$name.bmp"
}
# Prints the medians of a window's and the command line's runs and their
# ratio, and whether the two folders' outputs are the same bytes:
# compare_batches "WINDOW LABEL" "CLI LABEL" WINDOW_FOLDER CLI_FOLDER "WINDOW MS..." "CLI MS..."
compare_batches() {
    local median window cli same
    median() { tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    window=$(median <<<"$5")
    cli=$(median <<<"$6")
    cmp <(cd "$3" && cat $(ls)) <(cd "$4" && cat $(ls)) >/dev/null && same=yes || same=NO
    echo "$1: $window ms (runs: $5)"
    echo "$2: $cli ms (runs: $6)"
    echo "window / command line: $(awk -v w="$window" -v c="$cli" 'BEGIN { printf "%.2f", w / c }'); outputs identical: $same"
}
# The window batches' 1000 pictures of 320 x 240 and 200 colours, made once,
# in $batch/src.
make_batch() {
    batch="$work/batch"
    mkdir -p "$batch/src"
    for i in $(seq -w 1 1000); do
        [ -f "$batch/src/$i.bmp" ] || "$build/bench/makebmp" 320 240 200 noisy "$((10#$i))" "$batch/src/$i.bmp"
    done
}
# An X server on a free display, with openbox framing windows as a desktop
# would; sets DISPLAY, xvfb and wm (the processes to end).
start_desktop() {
    exec 3< <(Xvfb -displayfd 1 -noreset -nolisten tcp -screen 0 1280x1024x24 2>/dev/null)
    xvfb=$!
    local display
    read -r display <&3
    export DISPLAY=":$display"
    openbox >/dev/null 2>&1 &
    wm=$!
}
