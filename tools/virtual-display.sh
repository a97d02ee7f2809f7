# Sourced by the scripts that need a private X display (run.sh, capture-window.sh and the Wine
# scripts). Their own clean-up calls stop_virtual_display.

xvfb_pid=

# start_virtual_display WORK [GEOMETRY]: an Xvfb of our own on the first free display number
# (Xvfb reports it on descriptor 3, into WORK/display; its messages go to WORK/xvfb.log).
# Exports DISPLAY; returns 1 when the display did not come up. -noreset: a server that resets
# whenever its last client leaves refuses whoever connects during the reset.
start_virtual_display() {
    local work=$1 geometry=${2:-1280x900x24} i
    Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for i in $(seq 100); do
        if grep -q '^[0-9]' "$work/display" 2>/dev/null; then
            export DISPLAY=":$(head -n1 "$work/display")"
            return 0
        fi
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    return 1
}

# Ends the Xvfb started above, by its process id.
stop_virtual_display() {
    [ -n "$xvfb_pid" ] || return 0
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
}
