#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, under a private X display.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# The two builds of a fresh clone take about 3 GB: say so at once, rather than fail part-way with
# "No space left on device". A clone that built before needs only what its builds lack.
built_kb=$(du -sk build 2>/dev/null | cut -f1 || true)
need_kb=$((3 * 1024 * 1024 - ${built_kb:-0}))
if (( need_kb < 512 * 1024 )); then
    need_kb=$((512 * 1024))
fi
free_kb=$(df -Pk . | awk 'NR == 2 { print $4 }')
if (( free_kb < need_kb )); then
    echo "test.sh: $((free_kb / 1024)) MB free where $root is; the builds need about $((need_kb / 1024)) MB" >&2
    exit 1
fi
bash scripts/install_deps.sh
bash scripts/check_format.sh

# Compiler cache: a second run, or a fresh clone on a machine that built before, recompiles
# only what changed. Paths are taken relative to the clone so that clones share the cache.
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR="$root"

# The release build also cross-builds every program and test for Windows with MinGW-w64
# (cmake/windows_cross_build.cmake), against libspng and Qt built for Windows once per machine
# into the user's cache, with the Tesseract that the release ships (Qt takes about 13 minutes on
# 2 cores the first time, Tesseract about 2; later runs find them there).
bash scripts/build_spng_windows.sh
bash scripts/build_qt_windows.sh
bash scripts/build_tesseract_windows.sh
# EXPT_WARNINGS_AS_ERRORS=ON (as .ci/run sets it) makes any warning of the project's code fail.
warnings_as_errors="-DEXPT_WARNINGS_AS_ERRORS=${EXPT_WARNINGS_AS_ERRORS:-OFF}"
cmake --preset release -DEXPT_WINDOWS_UI=ON "$warnings_as_errors"
cmake --build --preset release
# The core's unit tests once more under AddressSanitizer and UndefinedBehaviorSanitizer, in a
# debug build whose assertions guard the fast reading path (the Qt parts have no unit tests).
cmake --preset asan -DEXPT_BUILD_UI=OFF "$warnings_as_errors"
cmake --build --preset asan

# One X display for every test that needs one, and one Wine server for the Windows tests;
# both stopped on the way out.
display_fd=$(mktemp)
xvfb_pid=""
wineserver_pid=""
cleanup() {
    if [[ -n "$wineserver_pid" ]]; then
        # Every process of the prefix goes too: Wine's own services would outlive a killed server
        # and keep this script's output open.
        wineserver -k 2>/dev/null || kill "$wineserver_pid" 2>/dev/null || true
        wait "$wineserver_pid" 2>/dev/null || true
    fi
    if [[ -n "$xvfb_pid" ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
    fi
    rm -f "$display_fd"
}
trap cleanup EXIT
Xvfb -displayfd 3 -noreset -screen 0 1920x1080x24 -nolisten tcp 3>"$display_fd" >/dev/null 2>&1 &
xvfb_pid=$!
# Xvfb writes its display number once it takes clients: wait for that, as long as it runs.
while [[ ! -s "$display_fd" ]] && kill -0 "$xvfb_pid" 2>/dev/null; do
    sleep 0.1
done
export DISPLAY=":$(head -n1 "$display_fd")"

# Wine: a throw-away prefix in the build folder, prepared once; the server is kept up for the
# whole run so that each Windows test does not boot Wine again.
export WINEPREFIX="$root/build/release/mingw/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [[ -d build/release/mingw ]] && command -v wineserver >/dev/null; then
    bash tests/wine/prepare_wineprefix.sh
    wineserver -w
    wineserver -f -p >/dev/null 2>&1 &
    wineserver_pid=$!
    bash tests/wine/run_in_wine.sh cmd /c exit >/dev/null 2>&1 || true
fi

# Starts of a Windows test program that Wine failed and that were made again (tests/wine).
export EXPT_WINE_RESTART_LOG="$root/build/release/wine_restarts.log"
rm -f "$EXPT_WINE_RESTART_LOG"
status=0
ctest --preset release --timeout 300 || status=$?
ctest --preset asan -L unit --parallel "$(nproc)" --timeout 300 || status=$?
if [[ -s "$EXPT_WINE_RESTART_LOG" ]]; then
    echo "Wine failed to start a test program although tests/wine/run_in_wine.sh starts it without"
    echo "address-space randomisation; the last guard started it again:"
    cat "$EXPT_WINE_RESTART_LOG"
fi
exit "$status"
