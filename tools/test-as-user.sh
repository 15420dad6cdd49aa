#!/usr/bin/env bash
# Builds and runs every test as an ordinary user, so that permissions, owners
# and limits are met as a user without privileges meets them (all but the
# WebAssembly and Windows builds, which tools/test.sh runs). Run as root: the
# checkout is copied into a folder that the user "nobody" owns, and built and
# tested there by that user. Ends with CTest's summary.
#
#   bash tools/test-as-user.sh                 # as the user only
#   bash tools/test-as-user.sh --then-as-root  # then tools/test.sh in the same copy,
#                                              # on the same build, as root
#
# What it changes on the system (a group for the user, the copy) is undone
# when it ends.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
user="${TEST_USER:-nobody}"
[[ $(id -u) -eq 0 ]] || { echo "test-as-user.sh: run as root; it runs the tests as '$user'" >&2; exit 2; }
"$root/tools/setup.sh"

group=bmp24to8test
work="$(mktemp -d /tmp/bmp24to8-user.XXXXXX)"
addedGroup=false
addedMember=false
restore() {
    rm -rf "$work"
    if $addedGroup; then
        groupdel "$group"
    elif $addedMember; then
        gpasswd -d "$user" "$group" >/dev/null
    fi
}
trap restore EXIT
# The clean checkout with the web page's modules, which the root pass uses.
tar -C "$root" --exclude=./.git --exclude='./build' --exclude='./build-*' --exclude=./bench/out -cf - . | tar -C "$work" -xf -
chown -R "$user" "$work"
# A second group for the user, so that a replaced file of that group is tried.
getent group "$group" >/dev/null || { groupadd "$group"; addedGroup=true; }
id -nG "$user" | grep -qw "$group" || { usermod -a -G "$group" "$user"; $addedGroup || addedMember=true; }
# Another owner's file that the user may write, in a folder of the user's.
mkdir "$work/foreign"
printf old >"$work/foreign/owned-by-root.bmp"
chown root:"$group" "$work/foreign/owned-by-root.bmp"
chmod 02664 "$work/foreign/owned-by-root.bmp"
chown "$user" "$work/foreign"
chmod 755 "$work"
mkdir -m 700 "$work/home" "$work/tmp"
chown "$user" "$work/home" "$work/tmp"
runuser -u "$user" -- env HOME="$work/home" TMPDIR="$work/tmp" BMP24TO8_FOREIGN_FILE="$work/foreign/owned-by-root.bmp" bash -c '
    set -euo pipefail
    cmake -S "$1" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$1/build" --parallel >/dev/null
    cd "$1/build"
    ctest --output-on-failure --parallel "$(nproc)" --label-exclude cross
' bash "$work"
if [ "${1:-}" = --then-as-root ]; then
    # The same build serves the root pass: only the cross builds are new.
    bash "$work/tools/test.sh"
fi
