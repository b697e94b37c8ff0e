#!/usr/bin/env bash
# Makes the Windows release, build/release/ExpTracker-<version>-windows-x64.zip: libspng, Qt and
# Tesseract for Windows are built once per machine into the user's cache (Qt takes about 13
# minutes on 2 cores the first time, Tesseract about 2), then the release build cross-builds every
# program with MinGW-w64 and CPack packs the zip. The last line printed is the zip's path.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/install_deps.sh
bash scripts/build_spng_windows.sh
bash scripts/build_qt_windows.sh
bash scripts/build_tesseract_windows.sh
cmake --preset release -DEXPT_WINDOWS_UI=ON
cmake --build --preset release --target windows_zip
version=$(sed -nE 's/^project\(exp_tracker VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
echo "$root/build/release/ExpTracker-$version-windows-x64.zip"
