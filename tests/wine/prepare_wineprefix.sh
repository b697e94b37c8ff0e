#!/usr/bin/env bash
# Makes the throw-away Wine prefix $WINEPREFIX ready for the Windows tests, once: a 64-bit
# prefix without Mono and Gecko, whose windows are not handed to a window manager (without one,
# every managed window's teardown waits two seconds for an answer that never comes).
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the prefix to prepare}"
[[ -f "$WINEPREFIX/.expt_ready" ]] && exit 0

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$WINEPREFIX")"
# Two test runs may start at once; the first prepares, the other waits for it.
exec 9>"$WINEPREFIX.lock"
flock 9
[[ -f "$WINEPREFIX/.expt_ready" ]] && exit 0

# Without address-space randomisation, as run_in_wine.sh starts every Windows program.
setarch "$(uname -m)" --addr-no-randomize wineboot -i >/dev/null 2>&1 || true
wineserver -w
# The server is down now, so the registry file may be extended directly.
printf '\n[Software\\\\Wine\\\\X11 Driver] %s\n"Managed"="N"\n' "$(date +%s)" >>"$WINEPREFIX/user.reg"
touch "$WINEPREFIX/.expt_ready"
