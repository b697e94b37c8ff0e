#!/usr/bin/env bash
# The real program under a window manager that frames it: the position it stores at close is the
# one it is placed at when it starts again, so the window does not creep by the title bar.
# Usage: window_position_test.sh <exp_tracker executable> <folder with its data files>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/wait_for_window.sh"
exe=$1
data_dir=$2
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# Runs "$@" until it succeeds, for at most 20 s: waits on a condition, not on a guessed time.
wait_until() {
    for _ in $(seq 200); do "$@" && return 0; sleep 0.1; done
    return 1
}

Xvfb -displayfd 3 -noreset -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
wait_until test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until wm_ready || fail "openbox did not start"

dir="$work/app"
mkdir -p "$dir"
cp "$exe" "$dir/"
cp "$data_dir"/*.json "$dir/"
printf '{"theme": "dark", "window_x": 300, "window_y": 300}' >"$dir/exp_tracker_config.json"

stored() { python3 -c 'import json,sys; c=json.load(open(sys.argv[1])); print(c["window_x"], c["window_y"])' \
    "$dir/exp_tracker_config.json"; }
# openbox sets the frame's extents on a window once it has framed it.
framed() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= '; }

run_once() { # starts the program, waits until openbox framed it, closes it through the frame
    (cd "$dir" && PATH=/usr/bin:/bin exec "./$(basename "$exe")" >"$dir/stderr.txt" 2>&1) &
    local app_pid=$!
    pids+=("$app_pid")
    wid=$(wait_for_window "Velmorra EXP Tracker" 200) || fail "the main window did not appear"
    wait_until framed "$wid" || fail "openbox did not frame the window"
    xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
    wait_until bash -c "! kill -0 $app_pid 2>/dev/null" || fail "the program did not end on close"
    wait "$app_pid" || fail "exit status $? after close"
}

run_once
first=$(stored)
run_once
second=$(stored)
run_once
third=$(stored)
[[ "$first" == "300 300" ]] || fail "stored after the first run: $first, expected 300 300"
[[ "$second" == "$first" && "$third" == "$first" ]] || fail "the position crept: $first -> $second -> $third"
echo "PASS"
