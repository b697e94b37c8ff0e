#!/usr/bin/env bash
# Fails, naming the places, when a C++ source of the repository is not laid out as .clang-format
# says. `cmake --build --preset debug --target format` lays them out.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests tools bench -name '*.cpp' -o -name '*.h')
clang-format --dry-run --Werror "${files[@]}"
echo "Formatting: ${#files[@]} files as .clang-format says."
