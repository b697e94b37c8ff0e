#!/bin/sh
# Runs the reading pipeline written with Pillow (pillow_reference.py, beside this script) and
# bench_ocr side by side and prints the median milliseconds of the whole poll and of each stage,
# with the ratio Pillow / ours.
#
#   bench/ocr/compare_with_reference.sh [BENCH_OCR] [RUNS]
#
# Defaults: build/release/bin/bench_ocr, 15 runs.
# Ends with bench_ocr's memory figures over 1,000 polls (`bench_ocr --memory 10000` for more).
# Needs /usr/bin/python3 with Pillow and numpy (python3-pil, python3-numpy).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bench=${1:-$root/build/release/bin/bench_ocr}
runs=${2:-15}
python=/usr/bin/python3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

[ -x "$bench" ] || { echo "no bench_ocr at $bench (build the bench_ocr target)" >&2; exit 2; }
"$python" -c "import PIL, numpy" 2>/dev/null || { echo "$python lacks Pillow or numpy" >&2; exit 2; }

# glibc keeps freed memory for the Python side, so its figures are compute and not page faults
# (bench_ocr reuses its buffers, which amounts to the same).
export MALLOC_MMAP_THRESHOLD_=1073741824 MALLOC_TRIM_THRESHOLD_=4294967296

echo "reference poll (pillow_reference.py, $runs runs):"
"$python" "$here/pillow_reference.py" "$runs" | tee "$out/poll.txt"
"$python" "$here/reference_stages.py" "$runs" > "$out/reference.json"
unset MALLOC_MMAP_THRESHOLD_ MALLOC_TRIM_THRESHOLD_
"$bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
    --benchmark_format=json > "$out/bench.json"

"$python" - "$out" <<'PY'
import json, re, sys
out = sys.argv[1]
ref = json.load(open(out + "/reference.json"))
poll = re.search(r"median ([0-9.]+)", open(out + "/poll.txt").read())
if poll:
    ref["BM_FullPoll"] = float(poll.group(1))
unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
ours = {}
for b in json.load(open(out + "/bench.json"))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        ours[b["run_name"]] = b["real_time"] * unit[b["time_unit"]]
print("%-32s %14s %14s %10s" % ("benchmark", "reference ms", "bench_ocr ms", "ratio"))
for name, ms in ours.items():
    r = ref.get(name)
    ratio = "%.1fx" % (r / ms) if r else "-"
    print("%-32s %14s %14.3f %10s" % (name, "%.2f" % r if r else "-", ms, ratio))
PY

echo
echo "memory (bench_ocr --memory 1000):"
"$bench" --memory 1000
