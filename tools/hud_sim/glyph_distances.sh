#!/usr/bin/env bash
# Runs glyph_distances over every rendering: the simulator drawn by Qt on Linux and, when the
# Windows cross build is there, by Wine as a Windows program, both on a private X display large
# enough for 3840x2160, and the fonts of this machine.
#
#   tools/hud_sim/glyph_distances.sh [BUILD_DIR] [glyph_distances options]
#
# BUILD_DIR defaults to build/release (glyph_distances, hud_sim, and mingw/bin/hud_sim.exe).
# Takes about eight minutes; --per-size 6 or --size 1600x900 is quicker.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
[[ $# -gt 0 ]] && shift
tool=$build/bin/glyph_distances
[[ -x "$tool" ]] || { echo "no glyph_distances in $build/bin (build the glyph_distances target)" >&2; exit 2; }

display_fd=$(mktemp)
runtime_dir=$(mktemp -d)
export XDG_RUNTIME_DIR="$runtime_dir"
xvfb_pid=""
wineserver_pid=""
cleanup() {
    if [[ -n "$wineserver_pid" ]]; then
        # Wine's own services outlive the programs and would hold this script's output open.
        wineserver -k 2>/dev/null || true
        kill "$wineserver_pid" 2>/dev/null || true
        wait "$wineserver_pid" 2>/dev/null || true
    fi
    if [[ -n "$xvfb_pid" ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$display_fd" "$runtime_dir"
}
trap cleanup EXIT
Xvfb -displayfd 3 -noreset -screen 0 3900x2300x24 -nolisten tcp 3>"$display_fd" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s "$display_fd" ]] && break
    sleep 0.1
done
export DISPLAY=":$(head -n1 "$display_fd")"

simulators=(--simulator "simulator qt" "$build/bin/hud_sim")
wine_sim=$build/mingw/bin/hud_sim.exe
if [[ -f "$wine_sim" ]] && command -v wineserver >/dev/null; then
    # A prefix of its own beside the test command's (whose runs this must not end), and one server
    # for all starts.
    export WINEPREFIX="$build/mingw/glyph_wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    bash "$root/tests/wine/prepare_wineprefix.sh"
    wineserver -f -p >/dev/null 2>&1 &
    wineserver_pid=$!
    simulators+=(--simulator "simulator wine" "bash $root/tests/wine/run_in_wine.sh $wine_sim")
else
    echo "no Windows build of the simulator in $build/mingw/bin: Wine is left out" >&2
fi
"$tool" "${simulators[@]}" "$@"
