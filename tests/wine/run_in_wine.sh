#!/usr/bin/env bash
# Runs a Windows program (and its arguments) under Wine: the emulator of the MinGW cross build.
# The prefix is $WINEPREFIX when set (the test command prepares one for the whole run), else a
# private one beside the program's folder, prepared on first use.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [[ -z "${WINEPREFIX:-}" ]]; then
    WINEPREFIX="$(cd "$(dirname "$1")/.." && pwd)/wineprefix"
fi
# Wine's own messages stay off unless the caller asks for some.
export WINEPREFIX WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
bash "$here/prepare_wineprefix.sh"

# Debian's "wine" starter asks for the 32-bit half, which these 64-bit programs do not need.
wine=$(command -v wine64 || true)
[[ -z "$wine" && -x /usr/lib/wine/wine64 ]] && wine=/usr/lib/wine/wine64
# Debian's Wine has no preloader to reserve its fixed addresses before the C library loads, so
# with address-space randomisation the loader's heap lands at random within a gigabyte above
# the loader, and now and then over the page Wine needs for the shared user data (0x7ffe0000):
# the start then fails with "failed to map the shared user data". Without randomisation the
# heap starts right above the loader, far below that page, in every start; the setting is
# inherited by every Windows program this one starts. The process id stays the same (exec).
exec setarch "$(uname -m)" --addr-no-randomize "${wine:-wine}" "$@"
