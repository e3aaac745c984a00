# Starts the browser bridge of one stand-in environment. Picks a profile folder that no running
# environment owns and holds its lock (descriptor 9) for the bridge's whole life: two hosts
# started together get a browser each, and a new start never meets the browser of a host that
# has gone.
# Arguments: announce file, user data folder, bridge script, then the bridge's own arguments.
rm -f "$0"
announce=$1
base=$2
bridge=$3
shift 3
fail() {
    printf '{"error":"%s"}' "$1" >"$announce.part" && mv -f "$announce.part" "$announce"
    exit 1
}
command -v node >/dev/null 2>&1 || fail "node is not installed"
command -v flock >/dev/null 2>&1 || fail "flock is not installed"
i=0
while :; do
    slot=$base/StandinBrowser
    [ "$i" -gt 0 ] && slot=$slot.$i
    { mkdir -p "$slot" && chmod 700 "$slot"; } 2>/dev/null || fail "cannot create the browser profile"
    exec 9>>"$slot/standin.lock"
    flock -n 9 && break
    # The owner is ending the browser of a host that has gone: wait, and keep this profile.
    # A profile whose host still runs stays with that host.
    [ "$(cat "$slot/standin.state" 2>/dev/null)" = ending ] && flock -w 30 9 && break
    exec 9>&-
    i=$((i + 1))
    [ "$i" -lt 8 ] || fail "every browser profile is in use"
done
echo starting >"$slot/standin.state"
exec node "$bridge" "$announce" "$slot" "$@"
