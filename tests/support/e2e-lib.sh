# Helpers shared by the end-to-end scripts that drive the real application
# under a virtual X server. Sourced; expects $pid to hold the application's
# process id (empty when it is not running).

# Runs the calling script (`run_on_own_xvfb "$0" "$@"`) again on a virtual X
# server of its own, never on the desktop it may be started from; in that
# second run, returns with the application set to use it.
run_on_own_xvfb() {
    if [ -z "${VELLOMAR_ON_OWN_XVFB:-}" ]; then
        export VELLOMAR_ON_OWN_XVFB=1
        unset WAYLAND_DISPLAY
        exec xvfb-run -a -s "-screen 0 1400x1100x24" bash "$@"
    fi
    export QT_QPA_PLATFORM=xcb
}

# Kills the application if it is still running when the script ends.
cleanup() { [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true; }

# Polls a condition for at most $1 seconds.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}
# The file holds exactly these bytes.
holds() { [ -f "$1" ] && printf '%s' "$2" | cmp -s - "$1"; }
exited() { ! kill -0 "$pid" 2>/dev/null; }
