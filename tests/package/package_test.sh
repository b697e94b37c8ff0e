#!/usr/bin/env bash
# Sourced by the tests of what a player installs (tests/package/deb_install_test.sh,
# tests/wine/windows_zip_test.sh): a work folder removed on the way out, together with the program
# started from the package ($app_pid), and the steps and checks both tests share.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/wait_for_window.sh"
work=$(mktemp -d)
app_pid=""
_package_test_cleanup() {
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap _package_test_cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# make_package BUILD_DIR CPACK GENERATOR NAME_PATTERN: packs the build folder with CPack into
# $work/out and prints the package's path.
make_package() {
    local build=$1 cpack=$2 generator=$3 pattern=$4 package
    "$cpack" -G "$generator" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.txt" 2>&1 ||
        { cat "$work/cpack.txt" >&2; fail "cpack"; }
    package=$(find "$work/out" -maxdepth 1 -name "$pattern" | head -n1)
    [[ -n "$package" ]] || fail "no $pattern made"
    echo "$package"
}

# expect_files DIR FILE...: every FILE is in DIR.
expect_files() {
    local dir=$1 file
    shift
    for file in "$@"; do
        [[ -f "$dir/$file" ]] || fail "$file is not in the package"
    done
}

# expect_started DIR: the program of $app_pid, started from DIR, shows its window and writes its
# log and lock beside itself. WINDOW_TIMEOUT (tenths of a second) is how long the window may take.
expect_started() {
    local dir=$1
    wait_for_window "Velmorra EXP Tracker" "${WINDOW_TIMEOUT:-300}" >/dev/null ||
        { cat "$work/stderr.txt" >&2; fail "the program showed no window"; }
    local _
    for _ in $(seq 100); do
        grep -qs "Velmorra EXP Tracker v.* starting" "$dir/exp_tracker.log" && break
        sleep 0.1
    done
    grep -qs "Velmorra EXP Tracker v.* starting" "$dir/exp_tracker.log" || fail "no banner in the log beside the program"
    [[ -f "$dir/exp_tracker.lock" ]] || fail "no lock beside the program"
}

# expect_closed DIR HOW: after the close request HOW (for messages), the program ends with status 0,
# takes its lock away and leaves its configuration beside itself.
expect_closed() {
    local dir=$1 how=$2 rc=0
    wait "$app_pid" || rc=$?
    app_pid=""
    [[ $rc -eq 0 ]] || { cat "$work/stderr.txt" >&2; fail "the program ended with $rc after $how"; }
    [[ ! -e "$dir/exp_tracker.lock" ]] || fail "the lock outlived the program"
    [[ -f "$dir/exp_tracker_config.json" ]] || fail "no configuration written beside the program"
}
