#!/usr/bin/env bash
# Cross-compiles the window and the command line for 64-bit Windows with mingw-w64 into
# build-windows/ (or $WINDOWS_BUILD_DIR): statically linked bmp24to8.exe and
# bmp24to8-cli.exe, bmp24to8-window-and-cli-<version>-win64.zip with the licence and
# a README for Windows users, and the installer bmp24to8-<version>-win64.msi.
#
#   bash tools/build-windows.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${WINDOWS_BUILD_DIR:-$root/build-windows}")"
# The tests build with what is there (SKIP_SETUP); a person gets what is missing.
[ -n "${SKIP_SETUP:-}" ] || "$root/tools/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBMP24TO8_COMMAND_LINE_ONLY=ON -DBUILD_TESTING=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$build" --parallel
(cd "$build" && cpack >/dev/null)

# The installer, made by wixl from win32/bmp24to8.wxs and the files staged
# beside it. wixl knows no Environment element: the PATH entry of the feature
# OnPath, and the installer's steps that write and remove it, are added to the
# package's tables afterwards.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
stage="$build/msi"
msi="$build/bmp24to8-$version-win64.msi"
rm -rf "$stage" && mkdir "$stage"
cp "$build/bmp24to8.exe" "$build/cli/bmp24to8-cli.exe" "$build/README.txt" "$build/LICENSE.txt" "$root/win32/main.ico" "$stage"
(cd "$stage" && wixl -a x64 -D Version="$version" -o "$msi" "$root/win32/bmp24to8.wxs")
msibuild "$msi" \
    -q 'CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE,
        `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)' \
    -q "INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`, \`Component_\`)
        VALUES ('OnPath', '=-*PATH', '[~];[INSTALLDIR]', 'OnPath')" \
    -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('RemoveEnvironmentStrings', 3300)" \
    -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('WriteEnvironmentStrings', 5200)"
echo "Windows build: $build/cli/bmp24to8-cli.exe, $(ls "$build"/bmp24to8-window-and-cli-*-win64.zip), $msi"
