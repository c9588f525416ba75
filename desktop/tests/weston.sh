# Sourced by the window tests: a Wayland compositor nested in the virtual X server named by
# DISPLAY. Weston's X11 backend shows its output as one X window and hands the X input it receives
# to its clients; its headless backend offers no seat, without which SDL does not start.

# Starts weston with an output of the given size, its socket named after the prefix; sets
# runtime, socket, weston_pid and compositor (the output's X window), or exits 77 (skipped) when
# weston is missing or cannot start. The caller's cleanup ends weston and removes $runtime.
start_weston() { # width height socket-prefix log-file
    if ! command -v weston >/dev/null; then
        echo "weston is not installed: the Wayland window test is skipped"
        exit 77
    fi
    runtime=$(mktemp -d)
    chmod 700 "$runtime"
    cat >"$runtime/weston.ini" <<'INI'
[core]
idle-time=0
[shell]
panel-position=none
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none
background-color=0xff000000
INI
    socket=$3-$$
    XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --socket="$socket" --use-pixman --width="$1" \
        --height="$2" --config="$runtime/weston.ini" >"$4" 2>&1 &
    weston_pid=$!
    compositor=
    for _ in $(seq 100); do
        kill -0 "$weston_pid" 2>/dev/null || break
        compositor=$(xwininfo -root -children 2>/dev/null | awk '/"Weston Compositor/ {print $1; exit}')
        [[ -S $runtime/$socket && -n $compositor ]] && break
        compositor=
        sleep 0.1
    done
    if [[ -z $compositor ]]; then
        echo "the Wayland compositor could not start: the Wayland window test is skipped"
        tail -n 5 "$4"
        exit 77
    fi
}
