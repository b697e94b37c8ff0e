#!/bin/bash
# The Linux tesseract for the Windows program under Wine, configured as its tesseract_path. Wine
# starts a Linux program as it is, with the arguments as the Windows program wrote them; the image
# among them is a Windows path (in the Windows temp folder), which is turned here into the Linux
# path Wine keeps it at. Only shell expansions: no helper processes.
set -eu
args=()
for arg in "$@"; do
    if [[ "$arg" =~ ^([A-Za-z]):\\ ]]; then
        drive=${BASH_REMATCH[1],,}
        rest=${arg:2}
        arg="${WINEPREFIX:-$HOME/.wine}/dosdevices/$drive:${rest//\\//}"
    fi
    args+=("$arg")
done
exec tesseract "${args[@]}"
