# shellcheck shell=bash
# Sourced by the test scripts that run the real program on an X display of their own, after
# "set -euo pipefail". It gives them:
#   $work                  a folder of their own, removed at the end
#   pids+=(<pid>)          a process to end (by its id) at the end
#   fail <message>         ends the test as failed
#   wait_until <command>   runs the command until it succeeds, at most $WAIT_TRIES times 0.1 s
#                          apart: a bound for a failure only, as every wait ends once it holds
#   start_display <WxHxD>  a private Xvfb, once it takes clients; exports DISPLAY
#   start_window_manager   openbox on that display, once it manages windows
#   framed <window>        whether openbox has framed the window
#   close_through_frame <window>
#                          asks openbox to close the window, once it has framed it
#   geometry <window>      prints "x y width height"
#   wait_for_end_after_close <pid> <window> <log file>
#                          waits until the program has ended; fails saying what the window and the
#                          program were doing (its threads' stacks included) when it does not
#   install_app <folder> <exp_tracker> <data folder>
#                          the program and its data files copied into the folder
# and wait_for_window (wait_for_window.sh).
source "$(dirname "${BASH_SOURCE[0]}")/wait_for_window.sh"

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

WAIT_TRIES=600
wait_until() {
    local try
    for ((try = 0; try < WAIT_TRIES; try++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

start_display() {
    # Xvfb writes its display number once it takes clients; reading it from a pipe waits for that.
    mkfifo "$work/display_number"
    Xvfb -displayfd 3 -noreset -screen 0 "$1" -nolisten tcp 3>"$work/display_number" >/dev/null 2>&1 &
    pids+=($!)
    local number=""
    read -r number <"$work/display_number" || true
    [[ -n "$number" ]] || fail "Xvfb did not start"
    export DISPLAY=":$number"
}

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

start_window_manager() {
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    # openbox is up once it has announced itself on the root window.
    wait_until wm_ready || fail "openbox did not start"
}

# openbox sets the frame's extents on a window once it has framed it.
framed() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= '; }

close_through_frame() {
    # The window manager is asked to close the window (_NET_CLOSE_WINDOW), as its frame's close
    # button does: it sends the program WM_DELETE_WINDOW. Unlike Alt+F4 this needs neither the
    # keyboard focus nor openbox's key bindings, which a busy machine may not have in place yet.
    wait_until framed "$1" || fail "openbox did not frame the window"
    # Managed and shown: the window manager has set the window's ICCCM state.
    wait_until bash -c "xprop -id $1 WM_STATE 2>/dev/null | grep -q 'window state: Normal'" ||
        fail "openbox did not take the window over"
    wmctrl -i -c "$1" || fail "the window manager could not be asked to close the window"
}

wait_for_end_after_close() {
    wait_until bash -c "! kill -0 $1 2>/dev/null" && return 0
    xwininfo -id "$2" 2>&1 | grep -E "Map State|error" >&2 || true
    echo "active window: $(xdotool getactivewindow 2>&1), the program's: $2" >&2
    tail -n 20 "$3" >&2 || true
    gdb -p "$1" -batch -ex "thread apply all bt" 2>&1 | grep -E "^Thread|^#" | head -n 80 >&2 || true
    fail "the program did not end on close"
}

geometry() {
    xdotool getwindowgeometry --shell "$1" |
        awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}'
}

install_app() {
    mkdir -p "$1"
    cp "$2" "$1/"
    cp "$3"/*.json "$1/"
}
