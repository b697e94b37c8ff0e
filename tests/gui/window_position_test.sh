#!/usr/bin/env bash
# The real program under a window manager that frames it: the position it stores at close is the
# one it is placed at when it starts again, so the window does not creep by the title bar.
# Usage: window_position_test.sh <exp_tracker executable> <folder with its data files>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/x_session.sh"
exe=$1
data_dir=$2

start_display 1920x1080x24
start_window_manager

dir="$work/app"
install_app "$dir" "$exe" "$data_dir"
printf '{"theme": "dark", "window_x": 300, "window_y": 300}' >"$dir/exp_tracker_config.json"

stored() { python3 -c 'import json,sys; c=json.load(open(sys.argv[1])); print(c["window_x"], c["window_y"])' \
    "$dir/exp_tracker_config.json"; }

run_once() { # starts the program, waits until openbox framed it, closes it through the frame
    (cd "$dir" && PATH=/usr/bin:/bin exec "./$(basename "$exe")" >"$dir/stderr.txt" 2>&1) &
    local app_pid=$!
    pids+=("$app_pid")
    wid=$(wait_for_window "Velmorra EXP Tracker" "$WAIT_TRIES") || fail "the main window did not appear"
    close_through_frame "$wid"
    wait_for_end_after_close "$app_pid" "$wid" "$dir/exp_tracker.log"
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
