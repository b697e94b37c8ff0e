#!/usr/bin/env bash
# The real program on its own X display: what a person sees of the main window in each theme,
# its placement, dragging it, the gear menu and its popups, the icon file and closing it.
# Usage: main_window_test.sh <exp_tracker executable> <folder with its data files>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/x_session.sh"
exe=$1
data_dir=$2

check_eq() { [[ "$1" == "$2" ]] || fail "$3: expected '$2', got '$1'"; }

# A display of our own, so the window manager started below disturbs no other test.
start_display 1920x1080x24

# The program runs from a copy of its folder; its search path holds only a stand-in opener, so
# Tesseract is not found and "Open Log" leaves a trace.
app_pid=""
start_app() { # <folder> <config json or empty>
    local dir=$1
    install_app "$dir" "$exe" "$data_dir"
    mkdir -p "$dir/bin"
    printf '#!/bin/sh\necho "$1" > "%s/opened.txt"\n' "$dir" > "$dir/bin/xdg-open"
    chmod +x "$dir/bin/xdg-open"
    [[ -n "$2" ]] && printf '%s' "$2" > "$dir/exp_tracker_config.json"
    (cd "$dir" && PATH="$dir/bin" exec "./$(basename "$exe")" > "$dir/stderr.txt" 2>&1) &
    app_pid=$!
    pids+=("$app_pid")
    wid=$(wait_for_window "Velmorra EXP Tracker" "$WAIT_TRIES") || fail "the main window did not appear"
}

shot() { import -window root "$work/shot.png"; }
pixel() { convert "$work/shot.png" -format "#%[hex:u.p{$1,$2}]" info: | tr 'A-F' 'a-f'; }

wait_for_popup() { # <title>: its window id
    wait_for_window "$1" "$WAIT_TRIES"
}

# Waiting on what the screen shows, never for a fixed time: each check is retried on a fresh
# picture until it holds, and fails with what was last seen when it never does.
expect_pixel() { # <x> <y> <colour> <what>
    local seen=""
    for _ in $(seq "$WAIT_TRIES"); do
        shot
        seen=$(pixel "$1" "$2")
        [[ "$seen" == "$3" ]] && return 0
        sleep 0.1
    done
    fail "$4: expected '$3', got '$seen'"
}
expect_position() { # <window> <x> <y> <what>
    local x y seen=""
    for _ in $(seq "$WAIT_TRIES"); do
        read -r x y _ _ < <(geometry "$1")
        seen="$x,$y"
        [[ "$seen" == "$2,$3" ]] && return 0
        sleep 0.1
    done
    fail "$4: expected '$2,$3', got '$seen'"
}

# --- Each theme: the colours of the window's surfaces, at the stored position ---
declare -A BG=([dark]="#0d0d1a" [dark_amber]="#1e1005" [amber]="#e8d2a0" [nonsense]="#0d0d1a")
declare -A TITLE=([dark]="#1a1228" [dark_amber]="#110900" [amber]="#d9a35c" [nonsense]="#1a1228")
declare -A PANEL=([dark]="#111124" [dark_amber]="#2e1a06" [amber]="#f5dea8" [nonsense]="#111124")
declare -A LOGBG=([dark]="#070710" [dark_amber]="#130b02" [amber]="#dfc58c" [nonsense]="#070710")
for theme in dark dark_amber amber nonsense; do
    start_app "$work/$theme" "{\"theme\": \"$theme\", \"window_x\": 50, \"window_y\": 40}"
    read -r x y w h < <(geometry "$wid")
    check_eq "$x,$y" "50,40" "$theme: window position"
    # The first check waits until the window is painted; the rest then see the same picture.
    expect_pixel $((x + 3)) $((y + 5)) "${TITLE[$theme]}" "$theme: title bar"
    check_eq "$(pixel $((x + 3)) $((y + 120)))" "${BG[$theme]}" "$theme: window background"
    check_eq "$(pixel $((x + 150)) $((y + 100)))" "${PANEL[$theme]}" "$theme: card"
    check_eq "$(pixel $((x + w - 20)) $((y + h - 15)))" "${LOGBG[$theme]}" "$theme: history panel"
    kill "$app_pid"; wait "$app_pid" 2>/dev/null || true
done

# --- A first start: the drawn icon is written with its three sizes ---
start_app "$work/first" ""
sizes=$(identify -format '%w ' "$work/first/icon.ico")
check_eq "$sizes" "64 32 16 " "icon sizes"
identify -format '%[hex:u.p{0,0}] %[hex:u.p{32,20}]\n' "$work/first/icon.ico[0]" | grep -qi "C0392B" ||
    fail "icon emblem colour"

# The Tesseract notice opens 2 px below the gear; every popup of the gear opens at the same spot.
notice=$(wait_for_popup "Tesseract Not Found") || fail "no Tesseract notice"
read -r nx ny _ _ < <(geometry "$notice")
read -r x y w h < <(geometry "$wid")
(( nx > x + w - 80 && nx < x + w && ny > y && ny < y + 40 )) || fail "notice not at the gear: $nx,$ny"
gear_x=$nx
gear_bottom=$((ny - 2))
xdotool windowunmap "$notice"

# --- The gear menu opens at the gear's bottom-left corner in the theme's colours ---
xdotool mousemove --sync $((gear_x + 4)) $((gear_bottom - 6)) click 1
expect_pixel $((gear_x + 2)) $((gear_bottom + 2)) "#e8d2a0" "menu background (amber default)"
# "Config" is the first entry.
xdotool mousemove $((gear_x + 30)) $((gear_bottom + 12)) click 1
config_popup=$(wait_for_popup "Config") || fail "no Config popup"
read -r cx cy _ _ < <(geometry "$config_popup")
check_eq "$cx,$cy" "$gear_x,$((gear_bottom + 2))" "Config popup position"

# --- Dragging by a card moves the window by the pointer's travel ---
read -r x y _ _ < <(geometry "$wid")
xdotool mousemove --sync $((x + 150)) $((y + 100)) mousedown 1
for step in 1 2 3 4 5 6; do
    xdotool mousemove --sync $((x + 150 + 10 * step)) $((y + 100 + 5 * step))
done
xdotool mouseup 1
expect_position "$wid" $((x + 60)) $((y + 30)) "window after the drag"

# --- A button pressed, dragged and released over itself still does its work ---
# RESET (third button of the control row) writes its history line, which the log gets too.
read -r x y w h < <(geometry "$wid")
reset_x=$((x + 123))
reset_y=$((y + h - 125))
shot
check_eq "$(pixel "$reset_x" "$reset_y")" "#d9b978" "RESET button found"
history_has() { grep -q "\[INFO\] History: $1\$" "$work/first/exp_tracker.log"; }
history_has "Session reset\\." && fail "a history line of RESET before RESET was pressed"
xdotool mousemove --sync "$reset_x" "$reset_y" mousedown 1
for step in 1 2 3 4; do
    xdotool mousemove --sync $((reset_x + 5 * step)) $((reset_y + 3 * step))
done
xdotool mouseup 1
expect_position "$wid" $((x + 20)) $((y + 12)) "window after dragging RESET"
wait_until history_has "Session reset\\." || fail "RESET did not write its history line"

# --- Closing through the window frame stores the position and saves ---
start_window_manager
close_through_frame "$wid"
wait_for_end_after_close "$app_pid" "$wid" "$work/first/exp_tracker.log"
wait "$app_pid" || fail "exit status $? after close"
grep -q '"window_x"' "$work/first/exp_tracker_config.json" || fail "no position saved"
grep -q '"theme": "amber"' "$work/first/exp_tracker_config.json" || fail "defaults not saved"
echo "PASS"
