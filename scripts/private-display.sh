# Sourced by the scripts that need an X display: start_private_display starts an Xvfb of its own
# (GLIMTAK_XVFB_SCREEN sets its size, 1920x1080x24 by default), exports DISPLAY and leaves its
# process id in private_display_pid. Returns non-zero when Xvfb did not come up.
private_display_pid=""

start_private_display() {
    local display_file display_number
    display_file="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 "${GLIMTAK_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp \
        3>"$display_file" >/dev/null 2>&1 &
    private_display_pid=$!
    for _ in $(seq 100); do
        [[ -s "$display_file" ]] && break
        sleep 0.1
    done
    display_number="$(head -n1 "$display_file")"
    rm -f "$display_file"
    if [[ -z "$display_number" ]]; then
        kill "$private_display_pid" 2>/dev/null || true
        private_display_pid=""
        return 1
    fi
    export DISPLAY=":$display_number"
}
