#!/usr/bin/env bash
# Runs a Windows test program on a display of its own with three monitors (primary 1920x1080, a
# 1280x1024 one on its left and a 1600x900 one above it), in a Wine prefix of its own, and ends
# both afterwards. Wine keeps one view of the display per prefix and server, so this display
# cannot share the prefix of the single-screen tests. The program finds the display script in
# GLIMTAK_MULTIMON_SCRIPT and the layout it started with in GLIMTAK_MULTIMON_LAYOUT.
#   run-multimon-tests.sh PROGRAM [ARGS...]
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="$1"
shift
tree="$(cd "$(dirname "$program")" && while [[ ! -f CMakeCache.txt && "$PWD" != / ]]; do cd ..; done && pwd)"
[[ -f "$tree/CMakeCache.txt" ]] || tree="$root/build/windows"
work="$tree/multimon"
mkdir -p "$work"

export GLIMTAK_WINEPREFIX="$work/wineprefix"
export WINEPREFIX="$GLIMTAK_WINEPREFIX"
export GLIMTAK_MULTIMON_SCRIPT="$root/scripts/multimon-display.sh"

export GLIMTAK_MULTIMON_LAYOUT="1920x1080+1280+900 1280x1024+0+900 1600x900+1600+0"
# shellcheck disable=SC2086
started="$("$GLIMTAK_MULTIMON_SCRIPT" start "$work/logs" $GLIMTAK_MULTIMON_LAYOUT)" || {
    echo "run-multimon-tests: no multi-monitor display, so the multi-monitor tests cannot run" >&2
    exit 1
}
xorg_pid="${started% *}"
export DISPLAY="${started#* }"
cleanup() {
    timeout 15 wineserver -k 2>/dev/null || true
    "$GLIMTAK_MULTIMON_SCRIPT" stop "$xorg_pid" "$work/logs"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Wine's stand-alone tray window would sit in the primary's top-left corner while the engine's
# tray icon exists, over what the tests paint; Wine 8 reads this string value.
if [[ ! -f "$WINEPREFIX/.glimtak-no-systray" ]]; then
    "$root/scripts/wine" cmd /c exit >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v ShowSystray /d N /f >/dev/null 2>&1
    timeout 60 wineserver -w 2>/dev/null || true
    touch "$WINEPREFIX/.glimtak-no-systray"
fi

"$root/scripts/wine" "$program" "$@"
