#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, under a private X display.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/install_deps.sh

cmake --preset release
cmake --build --preset release

# One X display for every test that needs one; stopped by its process id on the way out.
display_fd=$(mktemp)
Xvfb -displayfd 3 -noreset -screen 0 1920x1080x24 -nolisten tcp 3>"$display_fd" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$display_fd"' EXIT
for _ in $(seq 100); do
    [[ -s "$display_fd" ]] && break
    sleep 0.1
done
export DISPLAY=":$(head -n1 "$display_fd")"

ctest --preset release --timeout 300
