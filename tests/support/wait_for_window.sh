# shellcheck shell=bash
# Sourced by the test scripts that drive windows with xdotool.
#
# wait_for_window <title> [<tries, 0.1 s apart>]: prints the id of the first visible window titled
# exactly <title> once it shows (300 tries unless told), or fails with status 1. Each try is one
# search: a window that closes while xdotool looks at it ends that search with an X error
# (BadWindow), and the next try searches again, where "xdotool search --sync" would give up.
wait_for_window() {
    local tries=${2:-300} try wid
    for ((try = 0; try < tries; try++)); do
        wid=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
        if [[ -n "$wid" ]]; then
            echo "$wid"
            return 0
        fi
        sleep 0.1
    done
    return 1
}
