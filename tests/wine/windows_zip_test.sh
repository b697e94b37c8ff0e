#!/usr/bin/env bash
# The Windows release as a player gets it: the zip made by CPack from the MinGW cross build,
# unpacked into a folder whose path has letters outside any single code page, and the program
# started from there under Wine on the X display named by DISPLAY. It must show its window,
# write its log, lock and configuration into that folder, and close cleanly on WM_CLOSE (what
# Windows sends when the player closes it; taskkill without /f sends the same).
# Usage: windows_zip_test.sh <MinGW build folder> <cpack> <run_in_wine.sh>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/wait_for_window.sh"
build=$1
cpack=$2
wine=$3
work=$(mktemp -d)
app_pid=""
cleanup() {
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cpack" -G ZIP --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.txt" 2>&1 ||
    { cat "$work/cpack.txt"; fail "cpack"; }
zip=$(find "$work/out" -maxdepth 1 -name 'ExpTracker-*-windows-x64.zip' | head -n1)
[[ -n "$zip" ]] || fail "no ExpTracker-<version>-windows-x64.zip made"
name=$(basename "$zip" .zip)

folder="$work/Spieler Ünïcødé 経験"
mkdir -p "$folder"
(cd "$folder" && cmake -E tar xf "$zip")
dir="$folder/$name"
for f in exp_tracker.exe make_templates.exe exp_ocr.exe exp_report.exe hud_sim.exe \
    Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll \
    libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll exp_table.json map_names.json \
    README-Windows.txt licenses/qt/LGPL-3.0-only.txt licenses/qt/GPL-3.0-only.txt licenses/libspng.txt \
    licenses/zlib.txt licenses/spdlog.txt licenses/fmt.txt licenses/nlohmann-json.txt; do
    [[ -f "$dir/$f" ]] || fail "$f is not in the zip"
done
[[ ! -e "$dir/Qt6Test.dll" ]] || fail "the zip carries Qt Test, which only the tests use"

(cd "$dir" && exec "$wine" ./exp_tracker.exe >"$work/stderr.txt" 2>&1) &
app_pid=$!
wid=$(wait_for_window "Velmorra EXP Tracker" 1200) || { cat "$work/stderr.txt"; fail "the program showed no window"; }
for _ in $(seq 100); do [[ -s "$dir/exp_tracker.log" ]] && break; sleep 0.1; done
grep -q "Velmorra EXP Tracker v.* starting" "$dir/exp_tracker.log" || fail "no banner in the log beside the program"
[[ -f "$dir/exp_tracker.lock" ]] || fail "no lock beside the program"

(cd "$dir" && "$wine" taskkill /im exp_tracker.exe >/dev/null 2>&1) || true
rc=0
for _ in $(seq 300); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
wait "$app_pid" || rc=$?
app_pid=""
[[ $rc -eq 0 ]] || { cat "$work/stderr.txt"; fail "the program ended with $rc after WM_CLOSE"; }
[[ ! -e "$dir/exp_tracker.lock" ]] || fail "the lock outlived the program"
[[ -f "$dir/exp_tracker_config.json" ]] || fail "no configuration written beside the program"
# The Wine prefix has no Tesseract: the program says so, as it does to a player without it.
if grep -n "\[ERROR\]" "$dir/exp_tracker.log" | grep -v "Tesseract not found"; then fail "errors in the log"; fi
echo "The zip's program starts and closes from $dir"
