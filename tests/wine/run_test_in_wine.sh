#!/usr/bin/env bash
# Runs one Windows test program (and its arguments) under Wine for ctest, through run_in_wine.sh,
# and tells Wine's failures from the program's.
#
# Every test program prints on standard output as soon as its main runs. Ending with a failure
# before printing anything means Wine never got the program going. run_in_wine.sh removes the one
# such failure seen here (Wine finding its fixed address for the shared user data taken), so this
# is a last guard only: Wine's error messages and the status are shown, added to
# $EXPT_WINE_RESTART_LOG when set (the test command prints that log at its end), and the program
# is started once more. A program that fails after printing is the test's failure and is never run
# again.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

for attempt in 1 2; do
    WINEDEBUG=-all,err+all bash "$here/run_in_wine.sh" "$@" >"$out" 2>"$err"
    status=$?
    cat "$out"
    cat "$err" >&2
    if ((status == 0)) || [[ -s "$out" ]] || ((attempt == 2)); then
        exit "$status"
    fi
    note="$(date '+%F %T') $(basename "$1") ${*:2}: status $status before any output"
    echo "run_test_in_wine: $note. Wine failed to start the program although its address space is" \
        "not randomised; this is not expected (Wine's messages are above). Last guard: starting it" \
        "once more." >&2
    if [[ -n "${EXPT_WINE_RESTART_LOG:-}" ]]; then
        { echo "$note"; sed 's/^/    /' "$err"; } >>"$EXPT_WINE_RESTART_LOG"
    fi
done
