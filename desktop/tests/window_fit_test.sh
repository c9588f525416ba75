#!/usr/bin/env bash
# The window on screens smaller than its default size, natively on X11 or on a Wayland compositor
# nested in a virtual X server: it opens within the screen, title bar included, never below its
# minimum. On X11 also a display without OpenGL: the failure and its plain sentence.
# usage: window_fit_test.sh x11|wayland <kavori binary> <directory for the screenshots> [wait scale]
# Exit 77 (skipped) only when Xvfb is missing or, for Wayland, when the compositor cannot start.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/weston.sh"
mode=$1
kavori=$2
out=$3
scale=${4:-1}
mkdir -p "$out"

if ! command -v Xvfb >/dev/null; then
    echo "Xvfb is not installed: the window test is skipped"
    exit 77
fi
for tool in xdotool xwininfo xprop import convert; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

title="KAVORI Actuarial Science and Insurance"
xvfb=
kpid=
weston_pid=
runtime=
display_file=$(mktemp)
cleanup() {
    [[ -n $kpid ]] && kill "$kpid" 2>/dev/null
    [[ -n $weston_pid ]] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
    rm -f "$display_file"
    [[ -n $runtime ]] && rm -rf "$runtime"
}
trap cleanup EXIT
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# Starts a virtual X server with one screen of the given size and further options, and names it
# in DISPLAY. Without -noreset it would reset as each window ends, and could drop the next.
start_x() { # WxH [Xvfb options]
    local size=$1
    shift
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    : >"$display_file"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -br -nolisten tcp -noreset "$@" 3>"$display_file" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [[ -s $display_file ]] && break; sleep 0.1; done
    [[ -s $display_file ]] || { echo "FAIL: Xvfb did not start"; exit 1; }
    export DISPLAY=:$(head -n1 "$display_file")
}

stop() {
    kill -TERM "$kpid"
    wait "$kpid"
    local status=$?
    kpid=
    [[ $status -eq 0 ]] || fail "kavori ended with status $status after SIGTERM"
    grep -v -E '^\[ *[0-9]+\.[0-9]+\] ' "$out/stderr.txt" >"$out/stderr-own.txt"
    if [[ -s $out/stderr-own.txt ]]; then
        fail "kavori wrote to standard error:"
        cat "$out/stderr-own.txt"
    fi
}

shot() { # name
    sleep "$scale"
    import -window root "$out/$1.png"
    local spread
    spread=$(convert "$out/$1.png" -format '%[fx:int(1000*standard_deviation)]' info:)
    ((spread > 20)) || fail "$1: the screenshot is blank (spread $spread)"
}

# Starts kavori on the X screen and waits for its window: its content's corner and size (wx, wy,
# ww, wh).
start_x11() {
    "$kavori" --theme dark 2>"$out/stderr.txt" &
    kpid=$!
    win=
    for _ in $(seq $((150 * scale))); do
        win=$(xdotool search --name "^$title\$" 2>/dev/null | head -n1)
        [[ -n $win ]] && xwininfo -id "$win" 2>/dev/null | grep -q "Map State: IsViewable" && break
        win=
        sleep 0.1
    done
    if [[ -z $win ]]; then
        fail "no window"
        cat "$out/stderr.txt"
        return 1
    fi
    read -r wx wy ww wh < <(xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
    xprop -id "$win" WM_NORMAL_HINTS | grep -q "program specified minimum size: 760 by 520" ||
        fail "minimum size: $(xprop -id "$win" WM_NORMAL_HINTS)"
    return 0
}

if [[ $mode == x11 ]]; then
    # ---- A netbook's 1024 x 600 screen: the window lies within it, below the default size but
    # above the minimum, with room left for a window manager's title bar.
    start_x 1024x600
    if start_x11; then
        ((wx >= 0 && wy >= 0 && wx + ww <= 1024 && wy + wh <= 600)) ||
            fail "1024x600: the window is ${ww}x$wh at $wx,$wy, not within the screen"
        ((ww >= 760 && wh >= 520 && ww <= 1024 && wh < 600)) || fail "1024x600: the window is ${ww}x$wh"
        shot fit-x11-1024x600
        stop
    fi

    # ---- A screen smaller than the minimum: the window keeps its minimum size and its top left
    # corner, where its title bar is, on the screen.
    start_x 640x480
    if start_x11; then
        [[ ${ww}x$wh == 760x520 && $wx == 0 && $wy == 0 ]] ||
            fail "640x480: the window is ${ww}x$wh at $wx,$wy, not 760x520 at the corner"
        stop
    fi

    # ---- A display without OpenGL: the failure, then what failed and how to go on, and status 1.
    start_x 1024x600 -extension GLX
    "$kavori" >"$out/stdout.txt" 2>"$out/stderr.txt"
    status=$?
    expected="kavori: the display gave no window that OpenGL 2.0 can draw in: start it in a desktop session with \
OpenGL (the Mesa software renderer will do); --selftest runs headless, without a window."
    first=$(head -n1 "$out/stderr.txt")
    rest=$(tail -n +2 "$out/stderr.txt")
    [[ $status == 1 && ! -s $out/stdout.txt && $first == "KAVORI could not open its window: "* && $rest == "$expected" ]] ||
        fail "without OpenGL: status $status, standard error: $(cat "$out/stderr.txt")"
else
    # ---- A 1024 x 600 Wayland output, whose compositor shrinks no window: the window, with the
    # title bar its decoration draws above the content, fits within the output.
    start_x 1100x700
    start_weston 1024 600 kavori-fit "$out/weston.log"
    env -u DISPLAY WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime" WAYLAND_DEBUG=client \
        "$kavori" --theme dark 2>"$out/stderr.txt" &
    kpid=$!
    # What the compositor was last told of the window's geometry: the decoration's title bar lies
    # above the content (a negative top), and the height counts it.
    geometry=
    for _ in $(seq $((150 * scale))); do
        geometry=$(grep -o -E "xdg_surface@[0-9]+\.set_window_geometry\(.*\)" "$out/stderr.txt" | tail -n1 |
            sed 's/^[^(]*//' | tr -d '( )')
        [[ -n $geometry ]] && grep -q -E "wl_surface@[0-9]+\.commit" "$out/stderr.txt" && break
        geometry=
        sleep 0.1
    done
    if [[ -z $geometry ]]; then
        fail "no window"
        grep -v -E '^\[ *[0-9]+\.[0-9]+\] ' "$out/stderr.txt"
    else
        shot fit-wayland-1024x600
        geometry=$(grep -o -E "xdg_surface@[0-9]+\.set_window_geometry\(.*\)" "$out/stderr.txt" | tail -n1 |
            sed 's/^[^(]*//' | tr -d '( )')
        IFS=, read -r _ gy gw gh <<<"$geometry"
        ((gw <= 1024 && gh <= 600 && gw >= 760 && gh + gy >= 520)) ||
            fail "1024x600: the window's geometry is $geometry, not within the output"
        stop
    fi
fi

if ((failures > 0)); then
    echo "$failures check(s) failed; screenshots in $out"
    exit 1
fi
echo "window fit checks passed; screenshots in $out"
