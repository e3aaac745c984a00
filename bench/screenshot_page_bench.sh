#!/usr/bin/env bash
# Runs the page benchmark on a 1920 x 1080 and a 3840 x 2160 screen of its own, one after the
# other, in a Wine prefix of its own:
#   bench/screenshot_page_bench.sh [--quick]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export GLIMTAK_ROOT="$root" GLIMTAK_BUILD="${GLIMTAK_BUILD:-$root/build/windows}"
# A window manager runs on each screen, as on a desktop: without one, Wine waits two seconds for
# each of its managed windows (Glimtak's window, the full-screen overlay) to be acknowledged
# whenever one is shown.
with_window_manager() {
    evilwm -fn fixed >/dev/null 2>&1 &
    local manager=$!
    "$@"
    local status=$?
    kill "$manager" 2>/dev/null
    wait "$manager" 2>/dev/null
    return "$status"
}
export -f with_window_manager
for size in 1920x1080 3840x2160; do
    "$root/scripts/on-own-screen" "$size" bench bash -c 'with_window_manager "$@"' bench \
        node "$root/bench/screenshot_page_bench.mjs" "$@"
done
