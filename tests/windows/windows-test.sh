#!/usr/bin/env bash
# Builds the Windows command line with mingw-w64 and tests it under Wine
# against the Linux command line: every picture the fuzz replay uses under all
# six option combinations (outputs byte for byte, refusal lines, exit
# statuses), names beyond ASCII, wildcards, destinations that must be left
# alone, standard streams, --check, and each Win32 call of the writer failing
# in turn; then the window, driven by its controls on an X server of its own.
# Exits with 77 (CTest's "skipped") when the cross-compiler or Wine is
# missing; tools/setup.sh installs both. Ends with "N passed, N failed".
#
#   bash tests/windows/windows-test.sh BUILD_FOLDER LINUX_CLI PICTURE_FOLDER...
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(realpath -m "$1")"
linux="$(realpath "$2")"
shift 2
pictures=()
for folder in "$@"; do pictures+=("$(realpath "$folder")"); done
wine=/usr/lib/wine/wine64
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || [ ! -x "$wine" ]; then
    echo "windows test skipped: mingw-w64 or Wine is not installed (bash tools/setup.sh installs them)"
    exit 77
fi
WINDOWS_BUILD_DIR="$build" SKIP_SETUP=1 bash "$root/tools/build-windows.sh" >/dev/null || exit 1
exe="$build/cli/bmp24to8-cli.exe"

work="$(mktemp -d)"
# Wine's server keeps its socket in the temporary folder, and Wine writes
# menus and file types into the home folder: both the test's own, the server
# ended before they are removed, and no menus made at all.
trap '"${wine%/*}/wineserver" -k 2>/dev/null; kill "${xserver:-}" 2>/dev/null; rm -rf "$work"' EXIT
export TMPDIR="$work" HOME="$work" XDG_DATA_HOME="$work/.local/share" WINEDLLOVERRIDES="winemenubuilder.exe=d"
# An X server of the test's own for the window, there before Wine starts:
# the desktop that Wine's server makes for its first program has a display
# driver only if there is a display then.
exec 3< <(Xvfb -displayfd 1 -noreset -nolisten tcp -screen 0 1280x1024x24 2>/dev/null)
xserver=$!
read -r display <&3
export DISPLAY=":$display"
# A Wine prefix of the test's own, made once and kept with the build.
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
[ -d "$WINEPREFIX" ] || "$wine" cmd /c exit >/dev/null 2>&1 </dev/null
# One Wine server for the whole test, ended with it: a server that goes away
# between two programs (it lingers for 3 s) and one that the next program
# starts may meet on a busy machine.
"${wine%/*}/wineserver" -p
# Lines end in CR LF on Windows, as its programs' lines do; compared without the CR.
win() { "$wine" "$exe" "$@"; }
text() { tr -d '\r' <"$1"; }

passed=0
failed=0
check() {   # check DESCRIPTION COMMAND...
    local what="$1"
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $what"
    fi
}

# Every picture, every option combination: the same files, lines and status.
cd "$work"
for folder in "${pictures[@]}"; do
    name="$(basename "$folder")"
    cp -r "$folder" "$name"
    for options in "" "--no-four-bit" "--placement none" "--placement dos" "--no-four-bit --placement none" \
                   "--no-four-bit --placement dos"; do
        rm -rf linux windows && mkdir linux windows
        "$linux" $options --dest linux "$name"/* 2>linux.err; linuxStatus=$?
        win $options --dest windows "$name/*" 2>windows.err; windowsStatus=$?
        check "$name, '$options': status $windowsStatus, Linux $linuxStatus" [ "$windowsStatus" = "$linuxStatus" ]
        check "$name, '$options': refusal lines differ" cmp -s <(sort linux.err) <(text windows.err | sort)
        check "$name, '$options': outputs differ" diff -r -q linux windows
    done
done

# The reviewed cases: each output's SHA-256, or the refusal's first line.
cp -r "$root/tests/cases" cases
while IFS= read -r line; do
    [[ "$line" == \#* || -z "$line" ]] && continue
    # Fields split by hand: read would run two tabs (no options) into one.
    picture="${line%%$'\t'*}"; rest="${line#*$'\t'}"; options="${rest%%$'\t'*}"; expected="${rest#*$'\t'}"
    (cd cases && win $options --dest - "$picture" >../case.out 2>../case.err); status=$?
    if [ "$status" = 0 ]; then got="sha256 $(sha256sum <case.out | cut -d' ' -f1)"; else got="$(text case.err | head -1)"; fi
    check "case $picture '$options' (status $status): $got$(text case.err | tail -n +2)" [ "$got" = "${expected//\{\}/$picture}" ]
done <"$root/tests/cases/cases.tsv"

# Names beyond ASCII in and out, a wildcard with a backslash, destinations
# that are left alone, standard streams and --check.
mkdir names out
convert -size 9x7 xc:'#203060' -fill '#f0c020' -draw 'point 3,3' -type TrueColor BMP3:names/picture.bmp
cp names/picture.bmp "names/žluťoučký kůň.bmp"
cp names/picture.bmp "names/图片 1.bmp"
"$linux" --dest - names/picture.bmp >expected.bmp
win --dest out 'names\žluťoučký kůň.bmp' "names/图片 1.bmp" "names/chybí ž.bmp" 2>err; status=$?
check "names beyond ASCII: status $status" [ "$status" = 1 ]
check "names beyond ASCII: outputs" cmp -s "out/žluťoučký kůň.bmp" expected.bmp
check "names beyond ASCII: CJK output" cmp -s "out/图片 1.bmp" expected.bmp
check "names beyond ASCII: the refusal line '$(text err)'" [ "$(text err)" = "Cannot open file - names/chybí ž.bmp (No such file or directory)" ]
mkdir names/folder.bmp   # a wildcard takes files only, not folders whose names match
win --dest out 'names\*.bmp' 2>err; status=$?
check "a wildcard with a backslash: status $status" [ "$status" = 0 ]
check "a wildcard with a backslash: $(ls out | wc -l) outputs" [ "$(ls out | wc -l)" = 3 ]

cp expected.bmp out/readonly.bmp && chmod 444 out/readonly.bmp && cp names/picture.bmp readonly.bmp
mkdir out/folder.bmp && cp names/picture.bmp folder.bmp
# A name joins DIR with the separator DIR was typed with, a backslash where it has none.
for row in "readonly.bmp|--dest out readonly.bmp|Cannot write file - out\\readonly.bmp (Access denied)" \
           "folder.bmp|--dest out folder.bmp|Cannot write file - out\\folder.bmp (Is a directory)" \
           "folder.bmp in out\\|--dest out\\ folder.bmp|Cannot write file - out\\folder.bmp (Is a directory)" \
           "folder.bmp in ./out/|--dest ./out/ folder.bmp|Cannot write file - ./out/folder.bmp (Is a directory)" \
           "NUL|-o NUL names/picture.bmp|Cannot write file - NUL (Not a regular file)" \
           "COM1.bmp|-o COM1.bmp names/picture.bmp|Cannot write file - COM1.bmp (Not a regular file)"; do
    IFS='|' read -r what arguments line <<<"$row"
    win $arguments 2>err; status=$?
    check "$what as destination: status $status" [ "$status" = 1 ]
    check "$what as destination: '$(text err)'" [ "$(text err)" = "$line" ]
done
check "the read-only destination changed" cmp -s out/readonly.bmp expected.bmp
check "a temporary file is left" [ -z "$(ls -A out | grep '^\.bmp24to8-')" ]

win --dest - - <names/picture.bmp >piped.bmp; status=$?
check "standard input to standard output: status $status" [ "$status" = 0 ]
check "standard input to standard output: bytes" cmp -s piped.bmp expected.bmp
# Bytes that a text stream would change (line ends, end of file) in the picture and in its output.
convert -size 3x2 xc:'#1a0d0a' -fill '#0a1a0d' -draw 'point 1,0' -fill '#0d0a1a' -draw 'point 2,1' -type TrueColor BMP3:text-bytes.bmp
"$linux" --dest - text-bytes.bmp >text-expected.bmp
win --dest - - <text-bytes.bmp >text-piped.bmp; status=$?
check "0x0A, 0x0D and 0x1A through the streams: status $status" [ "$status" = 0 ]
check "0x0A, 0x0D and 0x1A through the streams: bytes" cmp -s text-piped.bmp text-expected.bmp
check "--check" [ "$(win --check --no-four-bit names/picture.bmp | tr -d '\r')" = "$("$linux" --check --no-four-bit names/picture.bmp)" ]
# A picture large enough to be read ahead on a thread of its own (6 MB).
convert -size 2000x1000 gradient:red-blue -colors 200 -type TrueColor BMP3:large.bmp
"$linux" --dest - large.bmp >large-expected.bmp
win --dest - large.bmp >large.out; status=$?
check "a picture read ahead: status $status" [ "$status" = 0 ]
check "a picture read ahead: bytes" cmp -s large.out large-expected.bmp

mkdir faults && (cd faults && "$wine" "$build/windows-write-faults.exe" >../faults.out); status=$?
check "the writer with failing Win32 calls: $(grep -v passed faults.out)" [ "$status" = 0 ]
# The console's handler on a second Ctrl+C, called while a file is written.
(cd faults && printf old >written.bmp && "$wine" "$build/windows-write-faults.exe" interrupt >../interrupt.out); status=$?
check "a second Ctrl+C while writing: status $status, $(cat interrupt.out)" [ "$status" = 130 ]
check "a second Ctrl+C while writing: the destination changed" [ "$(cat faults/written.bmp)" = old ]
check "a second Ctrl+C while writing: a temporary file is left" [ -z "$(ls -A faults | grep '^\.bmp24to8-')" ]

# Names the Windows file systems take for one: any letter case of all of
# Unicode; a drive's letter before a name; a name that a wildcard gave,
# however much it looks like an option.
mkdir d1 d2 o
cp names/picture.bmp d1/Č.bmp && convert -size 3x3 xc:'#102030' -type TrueColor BMP3:d2/č.bmp
win --dest o 'd1\Č.bmp' 'd2\č.bmp' 2>err; status=$?
check "Č and č: status $status" [ "$status" = 1 ]
check "Č and č: '$(text err)'" [ "$(text err)" = "Duplicate destination - o\\č.bmp" ]
check "Č and č: the first picture is kept" cmp -s o/Č.bmp expected.bmp
mkdir drive && cp names/picture.bmp a.bmp
win --dest drive Z:a.bmp 2>err; status=$?
check "Z:a.bmp: status $status, $(text err)" [ "$status" = 0 ]
check "Z:a.bmp: written as $(ls drive)" cmp -s drive/a.bmp expected.bmp
mkdir wild wildout && cp names/picture.bmp wild/-o.bmp && cp names/picture.bmp wild/b.bmp
(cd wild && win --dest ../wildout '*.bmp' 2>../err); status=$?
check "a wildcard's -o.bmp: status $status, $(text err)" [ "$status" = 0 ]
check "a wildcard's -o.bmp: converted as a file, outputs $(ls -A wildout | tr '\n' ' ')" [ "$(ls -A wildout | tr '\n' ' ')" = "-o.bmp b.bmp " ]

# A wildcard's names in the order Windows lists them, letter case ignored.
mkdir sorted && cp names/picture.bmp sorted/B.bmp && cp names/picture.bmp sorted/a.bmp && cp names/picture.bmp sorted/c.bmp
check "a wildcard's order: $(win --check 'sorted\*.bmp' | text /dev/stdin | cut -d: -f1 | tr '\n' ' ')" \
    [ "$(win --check 'sorted\*.bmp' | text /dev/stdin | cut -d: -f1 | tr '\n' ' ')" = 'sorted\a.bmp sorted\B.bmp sorted\c.bmp ' ]
check "/? gives the help" [ "$(win '/?' | text /dev/stdin | head -1)" = "Usage: bmp24to8-cli [options] --dest DIR FILE..." ]

# What a Windows user gets: text files with CR LF, help that fits a console
# and speaks of Windows, the manifest and a version.
zip="$(ls "$build"/bmp24to8-window-and-cli-*-win64.zip)"
check "the zip holds the window" bash -c 'unzip -l "$1" | grep -q " bmp24to8.exe$"' bash "$zip"
check "the window's manifest declares DPI awareness" grep -q -a '<dpiAware[^>]*>true<' "$build/bmp24to8.exe"
for file in README.txt LICENSE.txt; do
    check "$file has lines without CR" [ "$(unzip -p "$zip" "$file" | grep -cv $'\r$')" = 0 ]
done
win --help >help.txt
check "--help: lines over 79 columns: $(text help.txt | awk 'length > 79' | head -1)" [ -z "$(text help.txt | awk 'length > 79')" ]
check "--help speaks of Unix" [ -z "$(grep -E 'TERM|/dev/stdin|HUP' help.txt)" ]
for setting in '<longPathAware[^>]*>true<' '<activeCodePage[^>]*>UTF-8<'; do
    check "the manifest's $setting" grep -q -a "$setting" "$exe"
done
version="$("$linux" --version | cut -d' ' -f2)"
check "the version resource holds $version" bash -c 'strings -el "$1" | grep -qx "$2"' bash "$exe" "$version"

# The window, on the test's X server, driven from outside by its controls:
# the reviewed cases under the six option sets against the Linux command
# line's outputs and lines, Abort during a batch, "Select a file first", the
# fade's opacity reaching the X server step by step, and closing.
mkdir window && cd window
windows() { printf 'Z:%s' "${1//\//\\}"; }   # a path as Wine's programs see it
"$wine" "$build/bmp24to8.exe" "$(windows "$work/cases")" 2>/dev/null & window=$!
for i in $(seq 1 3000); do id=$(xdotool search --name "^Picture converter" 2>/dev/null | head -1); [ -n "$id" ] && break; sleep 0.01; done
# Each value the window's opacity takes, as alpha x 0x01010101, and "found." once the property is gone.
# Sampled until the property is gone after the fade began, for at most a minute.
opacity=()
last=""
for ((tries = 0; tries < 20000; ++tries)); do
    now="$(xprop -id "$id" _NET_WM_WINDOW_OPACITY 2>/dev/null | awk '{ print $NF }')"
    [ "$last" = "$now" ] || opacity+=("$now")
    last="$now"
    [ "$now" = found. ] && [ "${#opacity[@]}" -gt 2 ] && break
done
values="$(printf '%s\n' "${opacity[@]}" | grep '^[0-9]')"
check "the fade's opacity rises step by step to opaque: ${opacity[*]}" \
    bash -c '[ "$(wc -l <<<"$1")" -ge 10 ] && sort -n -c <<<"$1" && [ "$2" = found. ]' bash "$values" "$last"
driver() { "$wine" "$build/windowdriver.exe" "$@" | tr -d '\r'; }
# The window's lines name the files by their whole path; the Linux lines by their names.
names() { P="$(windows "$work/cases")\\" awk '{ while ((at = index($0, ENVIRON["P"])) > 0) $0 = substr($0, 1, at - 1) substr($0, at + length(ENVIRON["P"])); print }'; }
for options in "1 boot" "0 boot" "1 none" "1 dos" "0 none" "0 dos"; do
    read -r fourBit placement <<<"$options"
    flags="--placement $placement"; [ "$fourBit" = 1 ] || flags="--no-four-bit $flags"
    rm -rf ./* ../linux && mkdir ../linux
    (cd ../cases && "$linux" $flags --dest ../linux *.bmp 2>../linux.err)
    driver convert $fourBit $placement >../window.out
    check "window, '$flags': $(head -1 ../window.out)" [ "$(head -1 ../window.out)" = "counter: 39 of 39 files" ]
    check "window, '$flags': the error list differs" \
        cmp -s <(grep -v '^bmp24to8-cli: hint' ../linux.err | sort) <(tail -n +2 ../window.out | grep . | names | sort)
    check "window, '$flags': outputs differ" diff -r -q ../linux .
done
rm -rf ./* && driver single >../window.out
check "no file highlighted: $(cat ../window.out)" [ "$(cat ../window.out)" = "message: Select a file first" ]
"$wine" "$build/windowdriver.exe" close >/dev/null; wait "$window"; status=$?
check "closing the window ends the program: status $status" [ "$status" = 0 ]
# What the window shows at start in a folder of its own: the file list in its
# order without hidden names, the folder highlighted, the start-up options.
mkdir -p ../shown/Sub && for name in b.bmp A.bmp c.BMP .hidden.bmp d.txt; do cp ../names/picture.bmp "../shown/$name"; done
"$wine" "$build/bmp24to8.exe" "$(windows "$work/shown")" 2>/dev/null & window=$!
driver state >../window.out
check "the window's lists, drive and options at start: $(tr '\n' ';' <../window.out)" \
    [ "$(tr '\n' '#' <../window.out)" = "files: A.bmp|b.bmp|c.BMP#folder: shown#drive: z:#options: 1 0 0 1 0#" ]
"$wine" "$build/windowdriver.exe" close >/dev/null; wait "$window"
mkdir ../batch && for i in $(seq -w 1 30); do cp ../large.bmp "../batch/$i.bmp"; done
"$wine" "$build/bmp24to8.exe" "$(windows "$work/batch")" 2>/dev/null & window=$!
driver abort >../window.out
counter="$(head -1 ../window.out)"
check "Abort during a batch: '$counter', $(ls | wc -l) files, '$(tail -n +2 ../window.out | grep .)'" \
    bash -c '[[ "$1" =~ ^counter:\ ([0-9]+)\ of\ 30\ files$ ]] && ((BASH_REMATCH[1] < 30)) && [ "$(ls | wc -l)" -lt 30 ]' bash "$counter"
"$wine" "$build/windowdriver.exe" close >/dev/null; wait "$window"
cd "$work"

echo "windows: $passed passed, $failed failed"
[ "$failed" = 0 ]
