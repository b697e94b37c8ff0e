#!/usr/bin/env bash
# The builder window on a 1366x768 screen under a window manager that frames it, at 100 % and at
# 150 % scaling: the whole window, frame included, lies on the screen, so nothing of it (the key
# hints included) is cut off. The strip is the longest the EXP bar shows.
# Usage: builder_fits_screen_test.sh <builder_host executable> <prepared EXP image>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/x_session.sh"
host=$1
image=$2

start_display 1366x768x24
start_window_manager
# A pattern: xdotool matches titles as regular expressions.
title="Template Builder \\[exp\\] — identify each character and press its key"

for scale in 1 1.5; do
    dir="$work/run_$scale"
    mkdir -p "$dir/debug_images"
    cp "$image" "$dir/debug_images/exp_preprocessed.png"
    QT_SCALE_FACTOR=$scale "$host" "$dir" --exp --no-tesseract >"$dir/out.txt" 2>&1 &
    host_pid=$!
    pids+=("$host_pid")
    wid=$(wait_for_window "$title" "$WAIT_TRIES") || fail "no builder window at scale $scale"
    wait_until framed "$wid" || fail "openbox did not frame the builder at scale $scale"
    # The inside of the window, on the screen (xdotool's position adds the frame's offset once more).
    read -r x y width height < <(xwininfo -id "$wid" |
        awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF}
             END{print x, y, w, h}')
    # _NET_FRAME_EXTENTS: left, right, top, bottom.
    read -r left right top bottom < <(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    (( x - left >= 0 && y - top >= 0 )) || fail "scale $scale: the frame starts off the screen at $x,$y"
    (( x + width + right <= 1366 && y + height + bottom <= 768 )) ||
        fail "scale $scale: ${width}x$height at $x,$y (frame $left $right $top $bottom) leaves the 1366x768 screen"
    wait_until xdotool windowactivate --sync "$wid" 2>/dev/null || fail "the builder could not be activated"
    xdotool key Escape
    wait_until bash -c "! kill -0 $host_pid 2>/dev/null" || fail "the builder did not close at scale $scale"
    echo "scale $scale: ${width}x$height at $x,$y"
done
echo "PASS"
