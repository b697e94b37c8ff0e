#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts EXP Tracker.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/install_deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target exp_tracker
exec build/release/bin/exp_tracker "$@"
