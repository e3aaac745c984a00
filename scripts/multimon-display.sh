#!/usr/bin/env bash
# A headless X display that Wine reports as several monitors: Xorg with the dummy driver only,
# its RandR outputs DUMMY0..DUMMY15 switched on and placed with xrandr. (Xvfb cannot do this: its
# Xinerama heads overlap and Wine ignores monitors made with xrandr --setmonitor.)
#
#   multimon-display.sh start LOGDIR MONITOR [MONITOR ...]
#       Starts a server on a free display number and lays the monitors out. MONITOR is
#       WIDTHxHEIGHT+X+Y in X root coordinates (all >= 0); the first is the primary, which Wine
#       puts at (0,0), so monitors left of or above it get negative Windows coordinates. Prints
#       "PID :NUMBER" once the layout is in place; exits non-zero, saying why, otherwise.
#   multimon-display.sh layout MONITOR [MONITOR ...]
#       Lays out $DISPLAY again: DUMMY0.. take the monitors in order, the other outputs go off.
#   multimon-display.sh stop PID [LOGDIR]
#       Ends the server (and keeps its log in LOGDIR when the server ran as nobody).
#
# Needs xserver-xorg-core, xserver-xorg-video-dummy and x11-xserver-utils (xrandr, gtf). Run by
# root, the server drops to "nobody"; run by anyone else, it is that user's. Either way it is
# started directly, not through Xorg.wrap, so it needs no console, no /dev/tty and no GPU, and
# its configuration may live anywhere.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
conf="${GLIMTAK_MULTIMON_CONF:-$root/tests/multimon/dummy-randr.conf}"
xorg=/usr/lib/xorg/Xorg
monitor_pattern='^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$'

# Adds a mode of that size to the output when it has none yet. GTF timings; 30 Hz keeps big modes
# under the dummy driver's 300 MHz pixel clock.
add_mode() {
    local output="$1" width="$2" height="$3"
    local mode="${width}x${height}_glimtak" modeline clock
    modeline="$(gtf "$width" "$height" 60 | awk '/Modeline/ { $1 = ""; $2 = ""; print }')"
    clock="$(awk '{ print int($1) }' <<<"$modeline")"
    if ((clock >= 300)); then
        modeline="$(gtf "$width" "$height" 30 | awk '/Modeline/ { $1 = ""; $2 = ""; print }')"
    fi
    # shellcheck disable=SC2086
    xrandr --newmode "$mode" $modeline 2>/dev/null || true
    xrandr --addmode "$output" "$mode" 2>/dev/null || true
    echo "$mode"
}

layout() {
    (($# >= 1)) || { echo "usage: $0 layout WxH+X+Y [WxH+X+Y ...]" >&2; return 64; }
    local -a args=()
    local i=0 geometry mode
    for geometry in "$@"; do
        if [[ ! "$geometry" =~ $monitor_pattern ]]; then
            echo "multimon-display: bad monitor $geometry (want WxH+X+Y)" >&2
            return 64
        fi
        mode="$(add_mode "DUMMY$i" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}")"
        args+=(--output "DUMMY$i" --mode "$mode" --pos "${BASH_REMATCH[3]}x${BASH_REMATCH[4]}")
        ((i == 0)) && args+=(--primary)
        i=$((i + 1))
    done
    local output
    for output in $(xrandr | awk '/^DUMMY[0-9]+ connected [0-9]/ { print $1 }'); do
        ((${output#DUMMY} >= i)) && args+=(--output "$output" --off)
    done
    xrandr "${args[@]}"
    # Every monitor must be there, where asked. xrandr moves the whole layout so that its top-left
    # corner is the root's origin; Wine's coordinates follow the primary, so that does not matter.
    local listed min_x=999999 min_y=999999
    listed="$(xrandr --listmonitors | awk 'NR > 1')"
    for geometry in "$@"; do
        [[ "$geometry" =~ $monitor_pattern ]]
        ((BASH_REMATCH[3] < min_x)) && min_x=${BASH_REMATCH[3]}
        ((BASH_REMATCH[4] < min_y)) && min_y=${BASH_REMATCH[4]}
    done
    i=0
    for geometry in "$@"; do
        [[ "$geometry" =~ $monitor_pattern ]]
        if ! grep -Eq " ${BASH_REMATCH[1]}/[0-9]+x${BASH_REMATCH[2]}/[0-9]+\+$((BASH_REMATCH[3] - min_x))\+$((BASH_REMATCH[4] - min_y)) +DUMMY$i\$" <<<"$listed"; then
            echo "multimon-display: DUMMY$i is not at $geometry:" >&2
            echo "$listed" >&2
            return 70
        fi
        i=$((i + 1))
    done
    if (($(wc -l <<<"$listed") != $#)); then
        echo "multimon-display: more monitors than asked for:" >&2
        echo "$listed" >&2
        return 70
    fi
}

start() {
    (($# >= 2)) || { echo "usage: $0 start LOGDIR WxH+X+Y [WxH+X+Y ...]" >&2; return 64; }
    local logs="$1"
    shift
    if [[ ! -x "$xorg" ]] || [[ ! -f /usr/lib/xorg/modules/drivers/dummy_drv.so ]]; then
        echo "multimon-display: Xorg with the dummy driver is not installed" \
             "(xserver-xorg-core, xserver-xorg-video-dummy; scripts/setup installs them)" >&2
        return 69
    fi
    command -v xrandr >/dev/null && command -v gtf >/dev/null || {
        echo "multimon-display: xrandr and gtf are missing (x11-xserver-utils)" >&2
        return 69
    }
    mkdir -p "$logs"
    local -a run_as=()
    local config="$conf" log="$logs/xorg.log"
    if ((EUID == 0)); then
        # The server has no reason to run as root. As nobody it may not reach into the checkout
        # (under /root, say): its configuration and log live in a folder of its own under /tmp,
        # which stop removes.
        run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
        local own
        own="$(mktemp -d /tmp/glimtak-xorg.XXXXXX)"
        cp "$conf" "$own/xorg.conf"
        chown -R nobody:nogroup "$own"
        config="$own/xorg.conf"
        log="$own/xorg.log"
        # Where the server puts its socket; made here in case no X server ran on this machine yet.
        mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
    fi
    local ready
    ready="$(mktemp)"
    # Without a display number Xorg takes the first free one and writes it to -displayfd.
    "${run_as[@]}" "$xorg" -config "$config" -noreset -nolisten tcp -logfile "$log" \
        -displayfd 3 3>"$ready" >"$logs/xorg.out" 2>&1 &
    local pid=$!
    for _ in $(seq 200); do
        [[ -s "$ready" ]] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    local number
    number="$(head -n1 "$ready" 2>/dev/null || true)"
    rm -f "$ready"
    if [[ -z "$number" ]]; then
        stop "$pid" "$logs"
        echo "multimon-display: Xorg did not start; its last words:" >&2
        tail -n 5 "$logs/xorg.out" "$log" 2>/dev/null >&2 || true
        return 70
    fi
    if ! DISPLAY=":$number" layout "$@" >&2; then
        stop "$pid" "$logs"
        return 70
    fi
    echo "$pid :$number"
}

stop() {
    local pid="$1" logs="${2:-}" own=""
    own="$(tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -m1 '^/tmp/glimtak-xorg\.[^/]*/xorg\.conf$' || true)"
    if kill "$pid" 2>/dev/null; then
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
    fi
    if [[ -n "$own" ]]; then
        # The log goes with the rest of the run's files, for a look afterwards.
        [[ -n "$logs" ]] && cp "${own%/*}/xorg.log" "$logs/" 2>/dev/null
        rm -rf "${own%/*}"
    fi
    return 0
}

case "${1:-}" in
    start) shift; start "$@" ;;
    layout) shift; layout "$@" ;;
    stop) shift; stop "$@" ;;
    *) echo "usage: $0 start LOGDIR WxH+X+Y [...] | layout WxH+X+Y [...] | stop PID [LOGDIR]" >&2; exit 64 ;;
esac
