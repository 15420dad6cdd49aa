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
if ! command -v x86_64-w64-mingw32-g++-posix wixl msibuild icotool >/dev/null || [ ! -x "$wine" ]; then
    echo "windows test skipped: mingw-w64, Wine, msitools or icoutils is not installed (bash tools/setup.sh installs them)"
    exit 77
fi
WINDOWS_BUILD_DIR="$build" SKIP_SETUP=1 bash "$root/tools/build-windows.sh" >/dev/null || exit 1
exe="$build/cli/bmp24to8-cli.exe"

work="$(mktemp -d)"
# Wine's server keeps its socket in the temporary folder, and Wine writes
# menus and file types into the home folder: both the test's own, the server
# ended before they are removed, and no menus made at all.
trap '"${wine%/*}/wineserver" -k 2>/dev/null; kill "${manager:-}" "${xserver:-}" 2>/dev/null; rm -rf "$work"' EXIT
export TMPDIR="$work" HOME="$work" XDG_DATA_HOME="$work/.local/share" WINEDLLOVERRIDES="winemenubuilder.exe=d"
# An X server of the test's own for the window, there before Wine starts:
# the desktop that Wine's server makes for its first program has a display
# driver only if there is a display then.
exec 3< <(Xvfb -displayfd 1 -noreset -nolisten tcp -screen 0 1280x1024x24 2>/dev/null)
xserver=$!
read -r display <&3
export DISPLAY=":$display"
# A window manager: it places, decorates and focuses the windows as a desktop does.
openbox --sm-disable >/dev/null 2>&1 & manager=$!
for i in $(seq 1 500); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.01; done
# A Wine prefix of the test's own, made once and kept with the build.
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
[ -d "$WINEPREFIX" ] || "$wine" cmd /c exit >/dev/null 2>&1 </dev/null
# One Wine server for the whole test, ended with it: a server that goes away
# between two programs (it lingers for 3 s) and one that the next program
# starts may meet on a busy machine, and that program ends at once with
# status 1 and not a word. The server that made a new prefix is still
# running, and refuses to become the lasting one: it is let end first.
"${wine%/*}/wineserver" -w
if ! "${wine%/*}/wineserver" -p; then
    echo "windows test: Wine's server for the test could not be started"
    exit 1
fi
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
# The Windows windows' icons are the Linux window's, made by tools/windows-icons.sh.
if [ -n "${ICONEXPORT:-}" ]; then
    mkdir icons && bash "$root/tools/windows-icons.sh" "$ICONEXPORT" icons
    for icon in main errorlist; do check "win32/$icon.ico is as the Linux window draws it" cmp -s "icons/$icon.ico" "$root/win32/$icon.ico"; done
fi
check "the version resource holds $version" bash -c 'strings -el "$1" | grep -qx "$2"' bash "$exe" "$version"

# The window, on the test's X server with a window manager, as a user meets
# it: the fade, the reviewed cases under the six option sets against the Linux
# command line's outputs and lines (in the list's order, blank lines and all),
# where the error list shows, the start-up state, the keyboard and the mouse
# through xdotool, tool tips, Abort and closing during a run.
mkdir window && cd window
windows() { printf 'Z:%s' "${1//\//\\}"; }   # a path as Wine's programs see it
driver() { "$wine" "$build/windowdriver.exe" "$@" | tr -d '\r'; }
# Starts the window on a folder and waits until it is shown and has the keyboard.
start() {
    "$wine" "$build/bmp24to8.exe" "$(windows "$1")" 2>/dev/null & window=$!
    for i in $(seq 1 3000); do id=$(xdotool search --name "^Picture converter" 2>/dev/null | head -1); [ -n "$id" ] && break; sleep 0.01; done
}
# Until the program has ended, for at most a minute; its status.
ended() { for i in $(seq 1 6000); do kill -0 "$window" 2>/dev/null || break; sleep 0.01; done; kill "$window" 2>/dev/null; wait "$window"; }
focused() { for i in $(seq 1 1000); do [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] && return; sleep 0.01; done; }
click() { read -r x y < <(driver where "$1"); xdotool mousemove "$x" "$y" click 1; }
start "$work/cases"
# Each value the window's opacity takes, as alpha x 0x01010101, and "found."
# once the property is gone; and that value when the window manager first
# shows the window. Sampled until the property is gone, for at most a minute.
opacity=()
last="" mapped=""
for ((tries = 0; tries < 20000; ++tries)); do
    read -r now state < <(xprop -id "$id" _NET_WM_WINDOW_OPACITY WM_STATE 2>/dev/null | awk '/OPACITY/ { o = $NF } /window state/ { s = $NF } END { print o, s }')
    [ "$last" = "$now" ] || opacity+=("$now")
    last="$now"
    [ -n "$mapped" ] || [ "$state" != Normal ] || mapped="$now"
    [ "$now" = found. ] && [ "${#opacity[@]}" -gt 2 ] && break
done
values="$(printf '%s\n' "${opacity[@]}" | grep '^[0-9]')"
check "the fade's opacity rises step by step to opaque: ${opacity[*]}" \
    bash -c '[ "$(wc -l <<<"$1")" -ge 10 ] && sort -n -c <<<"$1" && [ "$2" = found. ]' bash "$values" "$last"
check "the window is first shown at opacity $mapped, not opaque" bash -c '[[ "$1" =~ ^[0-9]+$ ]] && (($1 < 0x80000000))' bash "$mapped"
# The window's lines name the files by their whole path; the Linux lines by their names.
names() { P="$(windows "$work/cases")\\" awk '{ while ((at = index($0, ENVIRON["P"])) > 0) $0 = substr($0, 1, at - 1) substr($0, at + length(ENVIRON["P"])); print }'; }
IFS='|' read -r -a order < <(driver state | sed -n 's/^files: //p')
for options in "1 boot" "0 boot" "1 none" "1 dos" "0 none" "0 dos"; do
    read -r fourBit placement <<<"$options"
    flags="--placement $placement"; [ "$fourBit" = 1 ] || flags="--no-four-bit $flags"
    rm -rf ./* ../linux && mkdir ../linux
    (cd ../cases && "$linux" $flags --dest ../linux "${order[@]}" 2>../linux.err)
    driver convert $fourBit $placement >../window.out
    check "window, '$flags': $(head -2 ../window.out | tr '\n' ' ')" \
        [ "$(head -2 ../window.out | tr '\n' '#')" = "counter: ${#order[@]} of ${#order[@]} files#list: shown, beside it, keyboard with the window#" ]
    check "window, '$flags': the error list's entries, in order, each with a blank line after it" \
        cmp -s <(grep -v '^bmp24to8-cli: hint' ../linux.err | sed 's/$/\n/') <(tail -n +3 ../window.out | names)
    check "window, '$flags': outputs differ" diff -r -q ../linux .
done
# The icons the taskbar and Alt+Tab show, each window its own: the X server's
# 32 x 32 one, pixel for pixel that of the .ico, as ARGB numbers.
shownIcon() { xprop -id "$1" -notype -f _NET_WM_ICON 32c _NET_WM_ICON 2>/dev/null | tr -d ' ' | tr ',' '\n' | sed 's/.*=//' |
              awk 'NR == 1 && $1 != 32 { exit } NR > 2 && NR <= 1026'; }
icoIcon() { icotool -x -w 32 -h 32 -o - "$1" | convert png:- -depth 8 rgba:- | od -An -v -tu1 |
            awk '{ for (i = 1; i <= NF; ++i) b[n++] = $i } END { for (i = 0; i < n; i += 4) printf "%.0f\n", b[i+3] * 16777216 + b[i] * 65536 + b[i+1] * 256 + b[i+2] }'; }
list="$(xdotool search --name '^Error list$' | head -1)"
check "the main window's icon is main.ico's" cmp -s <(shownIcon "$id") <(icoIcon "$root/win32/main.ico")
check "the error list's icon is errorlist.ico's" cmp -s <(shownIcon "$list") <(icoIcon "$root/win32/errorlist.ico")
rm -rf ./* && driver single >../window.out
check "no file highlighted: $(cat ../window.out)" [ "$(cat ../window.out)" = "message: Select a file first" ]
driver close; ended; status=$?
check "closing the window ends the program: status $status" [ "$status" = 0 ]

# What the window shows at start in a folder of its own (the file list in its
# order without hidden names, the folder highlighted, the start-up options),
# then what the keyboard and the mouse do there.
mkdir -p ../shown/Sub "../shown/Sub with a name far too long for the list to show it" && for name in b.bmp A.bmp c.BMP .hidden.bmp d.txt Sub/e.bmp; do cp ../names/picture.bmp "../shown/$name"; done
start "$work/shown"
state() { driver state | tr '\n' '#'; }
matches() { [[ "$1" == $2 ]]; }
# What the window shows once it matches PATTERN, or after 10 s: keys reach it through the X server, later than this.
settled() { for i in $(seq 1 500); do shown="$(state)"; [[ "$shown" == $1 ]] && break; sleep 0.02; done; }
check "the window's lists, drive and options at start: $(state)" \
    [ "$(state)" = "files: A.bmp|b.bmp|c.BMP#folder: shown#destination: window#sideways: 1#drive: z:#highlighted: #options: 1 0 0 1 0#" ]
focused
xdotool key Tab Down Return && settled "files: e.bmp#folder: Sub#*"
check "Enter opens the folder highlighted: $shown" matches "$shown" "files: e.bmp#folder: Sub#*"
xdotool key Up Return Tab Tab c asterisk && settled "files: c.BMP#folder: shown#*"
check "a mask typed: $shown" matches "$shown" "files: c.BMP#folder: shown#*"
xdotool key shift+Home && xdotool type '*.bmp' && xdotool key shift+Tab Home alt+s
for i in $(seq 1 500); do [ -e A.bmp ] && break; sleep 0.02; done
check "Process a single file from the keyboard: $(ls)" cmp -s A.bmp ../expected.bmp
cp ../names/picture.bmp ../shown/B2.bmp && xdotool key alt+r && settled "files: A.bmp|b.bmp|B2.bmp|c.BMP#*"
check "Reload: $shown" matches "$shown" "files: A.bmp|b.bmp|B2.bmp|c.BMP#*"
click Check2 && settled "*#destination: shown#*"
check "= makes the destination the source: $shown" matches "$shown" "*#destination: shown#*"
for control in Command1 Command2 Command3 Check1; do
    read -r x y < <(driver where "$control")
    xdotool mousemove 0 0 sleep 0.1 mousemove "$x" "$y" sleep 0.05 mousemove "$((x + 1))" "$y"
    check "$control's tool tip: $(driver tip "$control")" [ "$(driver tip "$control")" = "tip: ok" ]
done
driver close; ended
# The drive list has the keyboard at start: Home chooses the first drive, End the last.
start "$work/shown" && focused
xdotool key Home && settled "*#folder: C:\\\\#*#drive: c:#*"
check "a drive chosen from the keyboard: $shown" matches "$shown" "*#folder: C:\\\\#*#drive: c:#*"
xdotool key End && settled "*#folder: Z:\\\\#*#drive: z:#*"
check "the drive chosen back: $shown" matches "$shown" "*#folder: Z:\\\\#*#drive: z:#*"
driver close; ended

# A long run: clicked, then Abort from the keyboard (the focus leaves the
# disabled command for the next control); then closed with Alt+F4 while it runs.
mkdir ../batch && for i in $(seq -w 1 200); do ln ../large.bmp "../batch/$i.bmp"; done
start "$work/batch" && focused && rm -rf ./*
click Command2 && driver running && xdotool key Tab space && driver ended >../window.out
counter="$(head -1 ../window.out)"
[[ "$counter" =~ ^counter:\ ([0-9]+)\ of\ 200\ files$ ]] && at="${BASH_REMATCH[1]}"
# Pressed during a file, that file is named "Aborted by user" and not written;
# between two files, the run just ends there.
check "Abort from the keyboard: '$counter', $(ls | wc -l) files, '$(tail -n +3 ../window.out | grep .)'" \
    bash -c '(($1 < 200)) && if [ -n "$2" ]; then [ "$(ls | wc -l)" = $(($1 - 1)) ] && [ "$2" = "Aborted by user - $3" ]; else [ "$(ls | wc -l)" = "$1" ]; fi' \
    bash "${at:-200}" "$(tail -n +3 ../window.out | grep .)" "$(windows "$work/batch/$(printf %03d "${at:-0}").bmp")"
check "Abort: the files before are whole" bash -c 'shopt -s nullglob; for f in *; do cmp -s "$f" ../large-expected.bmp || exit 1; done'
rm -rf ./* && click Command2 && driver running && xdotool key alt+F4
ended; status=$?
check "Alt+F4 during a run ends the program: status $status" [ "$status" = 0 ]
check "Alt+F4 during a run: the files written are whole, no temporary file: $(ls -A | grep -v '^[0-9]*\.bmp$')" \
    bash -c 'for f in $(ls -A); do cmp -s "$f" ../large-expected.bmp || exit 1; done'
cd "$work"

# The installer as a user runs it, quietly: both programs under Program
# Files, the Start menu's shortcut, "Open with" for .bmp without taking .bmp
# over, the command line's folder on PATH (chosen with ADDLOCAL=ALL); a picture
# opened by the registered command; then nothing of it left after uninstalling.
msi="$(ls "$build"/bmp24to8-*-win64.msi)"
folder="$WINEPREFIX/drive_c/Program Files/bmp24to8"
reg() { "$wine" reg query "$@" 2>/dev/null | tr -d '\r' | grep -v '^$'; }
absent() { ! "$wine" reg query "$1" >/dev/null 2>&1; }   # reg writes its own errors to standard output
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
bmpBefore="$(reg 'HKLM\Software\Classes\.bmp' /ve)"
"$wine" msiexec /i "$(windows "$msi")" /qn ADDLOCAL=ALL; status=$?
check "msiexec /i: status $status" [ "$status" = 0 ]
check "installed: $(ls "$folder" | tr '\n' ' ')" [ "$(ls "$folder" | tr '\n' ' ')" = "LICENSE.txt README.txt bmp24to8-cli.exe bmp24to8.exe " ]
check "installed: the programs as built" bash -c 'cmp -s "$1/bmp24to8.exe" "$2/bmp24to8.exe" && cmp -s "$1/bmp24to8-cli.exe" "$2/cli/bmp24to8-cli.exe"' bash "$folder" "$build"
shortcut() { find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/bmp24to8.lnk'; }
check "installed: the Start menu's shortcut" [ -n "$(shortcut)" ]
command="$(reg 'HKLM\Software\Classes\bmp24to8.Picture\shell\open\command' /ve | sed -n 's/^ *(Default) *REG_SZ *//p')"
check "installed: the open command '$command'" [ "$command" = '"C:\Program Files\bmp24to8\bmp24to8.exe" "%1"' ]
check "installed: among .bmp's Open with choices" bash -c 'grep -q bmp24to8.Picture <<<"$1"' bash "$(reg 'HKLM\Software\Classes\.bmp\OpenWithProgids')"
check "installed: .bmp's own program left as it was" [ "$(reg 'HKLM\Software\Classes\.bmp' /ve)" = "$bmpBefore" ]
check "installed: the command line's folder on PATH" bash -c 'grep -qF "C:\Program Files\bmp24to8\\" <<<"$1"' bash "$(reg "$environment" /v PATH)"
# Opened as Explorer's "Open with" does: the registered command with the picture's path for %1.
mkdir opened && cp names/picture.bmp opened/opened.bmp
program="$(sed 's/^"\([^"]*\)".*/\1/' <<<"$command")"
(cd opened && "$wine" "$program" "$(windows "$work/opened/opened.bmp")" 2>/dev/null) & window=$!
check "Open with: the picture's folder, the picture highlighted: $(driver state | tr '\n' '#')" \
    matches "$(driver state | tr '\n' '#')" "files: opened.bmp#folder: opened#*#highlighted: opened.bmp#*"
driver close; ended
"$wine" msiexec /x "$(windows "$msi")" /qn; status=$?
check "msiexec /x: status $status" [ "$status" = 0 ]
check "uninstalled: no folder left" [ ! -e "$folder" ]
check "uninstalled: no shortcut left" [ -z "$(shortcut)" ]
for key in 'HKLM\Software\Classes\bmp24to8.Picture' 'HKLM\Software\Classes\Applications\bmp24to8.exe' 'HKLM\Software\bmp24to8'; do
    check "uninstalled: $key left" absent "$key"
done
check "uninstalled: an Open with choice left" bash -c '! grep -q bmp24to8 <<<"$1"' bash "$(reg 'HKLM\Software\Classes\.bmp\OpenWithProgids')"
check "uninstalled: PATH still names the folder" bash -c '! grep -q bmp24to8 <<<"$1"' bash "$(reg "$environment" /v PATH)"

# A start that cannot make its window (here: no display to draw on) says why.
# Last: the desktop Wine's server makes for the first window of a program
# without a display would leave every later window without one too.
(unset DISPLAY; "$wine" "$build/bmp24to8.exe" 2>nowindow.err); status=$?
check "no window to be made: status $status, '$(text nowindow.err)'" \
    bash -c '[ "$1" = 1 ] && [[ "$2" == "bmp24to8: The window could not be made ("*")" ]]' bash "$status" "$(text nowindow.err)"

echo "windows: $passed passed, $failed failed"
[ "$failed" = 0 ]
