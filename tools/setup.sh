#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, and only that: apt-get runs
# only when a package is missing.
#
#   bash tools/setup.sh           # everything: building, the window, every test
#   bash tools/setup.sh window    # only what building and running the window needs
set -euo pipefail

# Building the program and its tests, and running the window.
packages=(
    build-essential cmake ninja-build
    qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
    fonts-liberation2 fonts-dejavu-core
)
if [ "${1:-}" != window ]; then
    # The tests: X servers and a window manager, file-system tools, the
    # Windows build and installer under Wine, the sanitizers and fuzzing, the package's
    # checks, the web page's build and the three browser engines it is
    # tested in.
    packages+=(
        xvfb xauth x11-apps x11-utils xcompmgr imagemagick netpbm python3-pil openbox xdotool acl attr unzip
        g++-mingw-w64-x86-64-posix wine64 icoutils wixl msitools
        clang libclang-rt-14-dev
        appstream desktop-file-utils dpkg-dev lintian
        emscripten chromium firefox-esr webkit2gtk-driver
    )
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

# The web page's build and tests use npm; a node from elsewhere may bring its own.
[ "${1:-}" = window ] || command -v npm >/dev/null || missing+=(npm)

if ((${#missing[@]} > 0)); then
    echo "Installing with apt-get: ${missing[*]}"
    sudo=""
    [[ $(id -u) -eq 0 ]] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
[ "${1:-}" != window ] || exit 0

# The web page's zip library, and its tests' driver and accessibility checker,
# as package-lock.json names them (about 15 MB). A registry that does not
# answer is given up after ten minutes; the build and every other test go on,
# and the page's test says it was skipped.
web="$(cd "$(dirname "${BASH_SOURCE[0]}")/../web" && pwd)"
if [ ! -d "$web/node_modules/fflate" ] || [ "$web/package-lock.json" -nt "$web/node_modules/.package-lock.json" ]; then
    echo "Installing with npm into web/node_modules: fflate, puppeteer-core, axe-core (at most 10 minutes)"
    if ! (cd "$web" && timeout 600 npm ci --no-audit --no-fund --loglevel=error --fetch-timeout=60000 --fetch-retries=2); then
        cat >&2 <<'EOF'
setup: npm could not install the web page's modules; the web page's test will be skipped.
  The registry may be slow or out of reach: run "bash tools/setup.sh" again later, or point npm
  at a mirror ("npm config set registry URL") and run it again.
EOF
    fi
fi
