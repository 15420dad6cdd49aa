#!/usr/bin/env bash
# Builds the web page and tests it: the engine compiled to WebAssembly under
# node against the command line on every picture the native tests replay, and
# the page itself in Chromium, Firefox ESR and WebKit. Exits with 77 (CTest's
# "skipped") when emscripten, node or a browser is missing; tools/setup.sh
# installs them.
#
#   bash tests/web/web-test.sh PAGE_FOLDER CLI PICTURE_FOLDER...
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
page="$1"
cli="$2"
shift 2
for tool in emcc emcmake node "${CHROMIUM:-chromium}" firefox-esr WebKitWebDriver Xvfb; do
    if ! command -v "$tool" >/dev/null; then
        echo "web test skipped: '$tool' is not installed (bash tools/setup.sh installs it)"
        exit 77
    fi
done
if [ ! -d "$root/web/node_modules/fflate" ] || [ ! -d "$root/web/node_modules/puppeteer-core" ]; then
    echo "web test skipped: web/node_modules is missing (bash tools/setup.sh installs it)"
    exit 77
fi
# The browsers write their profiles, caches and crash reports into the home
# folder: one of the test's own, removed afterwards.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
WEB_BUILD_DIR="$page" SKIP_SETUP=1 bash "$root/tools/build-web.sh"
node --no-experimental-fetch "$root/tests/web/engine.test.js" "$page/bmp24to8.js" "$cli" "$root/tests/cases" "$@"
node "$root/tests/web/page.test.js" "$page" "$cli"
