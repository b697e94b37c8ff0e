#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts EXP Tracker (the HUD simulator
# hud_sim is built beside it, for trying the program without the game). With --build-only it
# stops after the build.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/install_deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target exp_tracker hud_sim exp_ocr exp_report
if [[ "${1:-}" == "--build-only" ]]; then
    exit 0
fi
exec build/release/bin/exp_tracker "$@"
