#!/usr/bin/env bash
# Makes the Debian package of the build folder, unpacks it into a temporary root (dpkg-deb -x,
# as dpkg would place the files), and starts the installed program there on the X display named
# by DISPLAY: its window shows, it writes its log and configuration beside itself, and a
# termination request closes it cleanly.
# Usage: deb_install_test.sh <build folder> <cpack>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/wait_for_window.sh"
build=$1
cpack=$2
work=$(mktemp -d)
app_pid=""
cleanup() {
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.txt" 2>&1 ||
    { cat "$work/cpack.txt"; fail "cpack"; }
deb=$(find "$work/out" -maxdepth 1 -name '*.deb' | head -n1)
[[ -n "$deb" ]] || fail "no .deb made"
info=$(dpkg-deb -I "$deb")
[[ "$info" == *"Depends:"*libqt6widgets6* ]] || fail "the package does not depend on Qt"

dpkg-deb -x "$deb" "$work/root"
dir=$work/root/opt/exp-tracker
for f in exp_tracker make_templates exp_ocr exp_report hud_sim exp_table.json map_names.json; do
    [[ -f "$dir/$f" ]] || fail "$f is not installed in /opt/exp-tracker"
done

"$dir/exp_tracker" >"$work/stderr.txt" 2>&1 &
app_pid=$!
wid=$(wait_for_window "Velmorra EXP Tracker" 300) || { cat "$work/stderr.txt"; fail "the installed program showed no window"; }
grep -q "Velmorra EXP Tracker v.* starting" "$dir/exp_tracker.log" || fail "no banner in the log beside the program"
[[ -f "$dir/exp_tracker.lock" ]] || fail "no lock beside the program"

kill -TERM "$app_pid"
rc=0
wait "$app_pid" || rc=$?
app_pid=""
[[ $rc -eq 0 ]] || fail "the program ended with $rc after a termination request"
grep -q "Termination requested; closing." "$dir/exp_tracker.log" || fail "the close is not logged"
[[ ! -e "$dir/exp_tracker.lock" ]] || fail "the lock outlived the program"
[[ -f "$dir/exp_tracker_config.json" ]] || fail "no configuration written beside the program"
echo "The package installs and its program starts and closes from $dir"
