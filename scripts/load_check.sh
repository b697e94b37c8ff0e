#!/usr/bin/env bash
# Runs the test command on a fresh clone while busy loops keep every core but one loaded, the way
# a busy machine runs it, and says how each run went. A test that fails here is a defect to fix at
# its cause, not a run to repeat.
#
# Usage: bash scripts/load_check.sh [--runs N] [--free-cores N] [REVISION]
#   --runs N         runs, each on a clone of its own (default 1)
#   --free-cores N   cores left without a busy loop (default 1)
#   REVISION         what to clone and test (default HEAD: the last commit, not the working tree)
# Each run's output goes to build/load_check/run-<N>.log; the clones and the loops are removed
# and ended at the end, also when the script is interrupted.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=1
free=1
revision=HEAD
while (($#)); do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --free-cores) free=$2; shift 2 ;;
        -h | --help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "load_check: unknown option $1" >&2; exit 2 ;;
        *) revision=$1; shift ;;
    esac
done
commit=$(git -C "$root" rev-parse --verify "$revision^{commit}")
loops=$(($(nproc) - free))
((loops < 0)) && loops=0

tmp=$(mktemp -d "${TMPDIR:-/tmp}/expt_load_check.XXXXXX")
logs=$root/build/load_check
mkdir -p "$logs"
loop_pids=()
stop_loops() {
    ((${#loop_pids[@]})) && kill "${loop_pids[@]}" 2>/dev/null
    wait "${loop_pids[@]}" 2>/dev/null || true
    loop_pids=()
}
cleanup() {
    stop_loops
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "load_check: $runs run(s) of the test command on fresh clones of $(git -C "$root" log -1 --format='%h %s' "$commit")"
echo "load_check: $loops busy loop(s) on $(nproc) cores"
failed=0
for ((run = 1; run <= runs; run++)); do
    clone=$tmp/clone-$run
    git clone --quiet --no-local "$root" "$clone"
    git -C "$clone" checkout --quiet --detach "$commit"
    for ((i = 0; i < loops; i++)); do
        (while :; do :; done) &
        loop_pids+=($!)
    done
    log=$logs/run-$run.log
    start=$SECONDS
    status=0
    (cd "$clone" && CI=true bash .ci/run) >"$log" 2>&1 || status=$?
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    stop_loops
    restarts=$clone/build/release/wine_restarts.log
    if ((status == 0)); then
        result="passed"
    else
        result="FAILED (status $status)"
        failed=$((failed + 1))
    fi
    echo "load_check: run $run $result in $((SECONDS - start)) s; load average at the end $load; log $log"
    grep -A20 "The following tests FAILED" "$log" | sed 's/^/    /' || true
    if [[ -s "$restarts" ]]; then
        echo "load_check: Wine restarts in run $run:"
        sed 's/^/    /' "$restarts"
    fi
    rm -rf "$clone"
done
echo "load_check: $((runs - failed)) of $runs run(s) passed"
((failed == 0))
