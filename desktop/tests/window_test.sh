#!/usr/bin/env bash
# The real window under a virtual X server, natively on X11 or on a Wayland compositor nested in
# it: its names and sizes as the window system sees them, keys, clicks and the clipboard, and
# screenshots of the pages checked for the colours they must show.
# usage: window_test.sh x11|wayland <kavori binary> <directory for the screenshots> [wait scale]
# The wait scale (1 by default) stretches the waits for the window and for a computed page, for a
# slower build.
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
tools=(xdotool xwininfo import convert compare)
if [[ $mode == x11 ]]; then tools+=(xprop xclip); else tools+=(wl-copy wl-paste); fi
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done

# The processor time kavori has used, in ticks of 10 ms.
ticks() { awk '{ print $14 + $15 }' "/proc/$kpid/stat" 2>/dev/null; }
# Waits until the window has handled what it was sent: a loaded machine delays the window, which
# then draws the keys and clicks of the last second later, in order. It has caught up when it
# uses little of the processor for 0.6 s (a blinking cursor costs a few ticks); at most 30 s,
# stretched by the wait scale.
wait_idle() {
    [[ -n $kpid ]] || return 0
    local t0 t1 calm=0
    t0=$(ticks) || return 0
    for _ in $(seq $((150 * scale))); do
        sleep 0.2
        t1=$(ticks) || return 0
        [[ -n $t1 ]] || return 0
        if ((t1 - t0 <= 5)); then
            ((++calm >= 3)) && return 0
        else
            calm=0
        fi
        t0=$t1
    done
}
# Waits for the window to compute and draw: seconds, stretched by the wait scale, and then until it
# has caught up.
wait_drawn() {
    sleep "$(awk -v s="$1" -v k="$scale" 'BEGIN { print s * k }')"
    wait_idle
}

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# On Wayland the X screen is larger than the compositor's output, so that the pointer can leave it.
if [[ $mode == x11 ]]; then screen=1400x900; else screen=1500x1000; fi
display_file=$(mktemp)
# An X server resets when its last client leaves, and drops a client that connects as it does: the
# next window, started as the last one ends, would find no display. -noreset keeps the server.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -br -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
xvfb=$!
kpid=
clip_pid=
weston_pid=
runtime=
cleanup() {
    [[ -n $kpid ]] && kill "$kpid" 2>/dev/null
    [[ -n $clip_pid ]] && kill "$clip_pid" 2>/dev/null
    [[ -n $weston_pid ]] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    rm -f "$display_file"
    [[ -n $runtime ]] && rm -rf "$runtime"
}
trap cleanup EXIT
for _ in $(seq 100); do [[ -s $display_file ]] && break; sleep 0.1; done
[[ -s $display_file ]] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n1 "$display_file")
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# The compositor draws its cursor where the pointer last was on its window: parked, the pointer
# leaves that window by its top-left corner, where the cursor cannot reach the window's lower
# right corner, by which the window is found, nor a place the checks look at.
park() {
    xdotool mousemove 0 0
    sleep 0.1
    xdotool mousemove 1450 500
    sleep 0.2
}
if [[ $mode == wayland ]]; then
    start_weston 1400 1000 kavori-test "$out/weston.log"
    # Keys go to the compositor's window wherever the pointer is.
    xdotool windowfocus "$compositor"
    sleep 0.5
fi

title="KAVORI Actuarial Science and Insurance"

# The colour of one screen pixel as "r,g,b".
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }

# How many pixels of a region are within a few levels of a colour.
count_colour() { # shot WxH+X+Y colour
    local size=${2%%+*}
    convert "$1" -crop "$2" +repage "$out/region.png"
    local differ
    differ=$(compare -metric AE -fuzz 12% "$out/region.png" -size "$size" "xc:$3" null: 2>&1)
    echo $((${size%x*} * ${size#*x} - ${differ%%.*}))
}

near() { # "r,g,b" "r,g,b" -> true when every channel is within 3
    local IFS=,
    read -r a1 a2 a3 <<<"$1"
    read -r b1 b2 b3 <<<"$2"
    (( ${a1#-} - b1 <= 3 && b1 - a1 <= 3 && a2 - b2 <= 3 && b2 - a2 <= 3 && a3 - b3 <= 3 && b3 - a3 <= 3 ))
}

# A kavori whose window did not appear is ended, so that the next start finds its own, and says
# what it wrote.
no_window() {
    fail "no window for: $*"
    kill "$kpid" 2>/dev/null
    wait "$kpid"
    kpid=
    grep -v -E '^\[ *[0-9]+\.[0-9]+\] ' "$out/stderr.txt" # without the Wayland protocol log
}

# Starts kavori, waits for its window and finds the corner of its content (wx, wy).
start() {
    if [[ $mode == x11 ]]; then
        "$kavori" "$@" 2>"$out/stderr.txt" &
        kpid=$!
        win=
        for _ in $(seq $((150 * scale))); do
            win=$(xdotool search --name "^$title\$" 2>/dev/null | head -n1)
            [[ -n $win ]] && xwininfo -id "$win" 2>/dev/null | grep -q "Map State: IsViewable" && break
            win=
            sleep 0.1
        done
        [[ -n $win ]] || { no_window "$@"; return 1; }
        wait_drawn 1.2 # the first frames
        read -r wx wy < <(xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
        return 0
    fi
    # The protocol log says what the compositor was told; stop() leaves it out of standard error.
    env -u DISPLAY WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime" WAYLAND_DEBUG=client \
        "$kavori" "$@" 2>"$out/stderr.txt" &
    kpid=$!
    # The compositor places the window anywhere on its black desktop: the content is the lower
    # 1320x860 of what is not black (the decoration's title bar sits above it).
    local shown=
    park
    # What is not black, less the corner where the parked cursor is drawn.
    visible() {
        import -window root "$out/probe.png"
        convert "$out/probe.png" -fill black -draw 'rectangle 0,0,47,47' -format '%@' info: 2>/dev/null
    }
    for _ in $(seq $((50 * scale))); do
        sleep 0.2
        shown=$(visible)
        [[ $shown == 1320x* ]] && break
        shown=
    done
    [[ -n $shown ]] || { no_window "$@"; return 1; }
    wait_drawn 1.2 # the first frames
    shown=$(visible)
    local size=${shown%%+*} corner=${shown#*+}
    wx=$((${corner%+*} + ${size%x*} - 1320))
    wy=$((${corner#*+} + ${size#*x} - 860))
    return 0
}

stop() {
    [[ -n $clip_pid ]] && kill "$clip_pid" 2>/dev/null
    clip_pid=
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

# The clipboard as other programs of the desktop see it.
clipboard_get() {
    if [[ $mode == x11 ]]; then
        timeout 5 xclip -o -selection clipboard 2>&1
    else
        WAYLAND_DISPLAY=$socket XDG_RUNTIME_DIR=$runtime timeout 5 wl-paste --no-newline 2>&1
    fi
}
# Offers text on the clipboard as another program, until stop(). SDL takes text from a Wayland
# clipboard only as UTF-8 plain text, the type desktop programs offer.
clipboard_put() {
    if [[ $mode == x11 ]]; then
        printf '%s' "$1" | xclip -i -selection clipboard -quiet >/dev/null 2>&1 &
    else
        printf '%s' "$1" | WAYLAND_DISPLAY=$socket XDG_RUNTIME_DIR=$runtime wl-copy --foreground \
            --type 'text/plain;charset=utf-8' >/dev/null 2>&1 &
    fi
    clip_pid=$!
    sleep 0.5
}

shot() { # name -> path
    local path="$out/$1.png"
    wait_idle # what the window was sent is drawn
    [[ $mode == wayland ]] && park
    import -window root "$path"
    local size
    size=$(convert "$path" -format '%wx%h' info:)
    [[ $size == "$screen" ]] || fail "$1: screenshot is $size"
    local spread
    spread=$(convert "$path" -format '%[fx:int(1000*standard_deviation)]' info:)
    ((spread > 20)) || fail "$1: the screenshot is blank (spread $spread)"
    echo "$path"
}

# Panel colours of each scheme at fixed places of the window: the top bar, the side panel, the
# central background and the first card.
check_scheme() { # shot dark|light
    local panel background card
    if [[ $2 == dark ]]; then
        panel=23,22,29 background=18,17,23 card=29,28,37
    else
        panel=238,236,243 background=245,244,248 card=255,255,255
    fi
    local p
    p=$(pixel "$1" $((wx + 4)) $((wy + 4)))
    near "$p" "$panel" || fail "$(basename "$1"): top bar is $p, not $panel"
    p=$(pixel "$1" $((wx + 4)) $((wy + 700)))
    near "$p" "$panel" || fail "$(basename "$1"): side panel is $p, not $panel"
    p=$(pixel "$1" $((wx + 1300)) $((wy + 855)))
    near "$p" "$background" || fail "$(basename "$1"): central background is $p, not $background"
    p=$(pixel "$1" $((wx + 360)) $((wy + 70)))
    near "$p" "$card" || fail "$(basename "$1"): first card is $p, not $card"
}

question_field=900x20+110+12

# ---- Home page, dark, with the window's properties
if start --theme dark; then
    if [[ $mode == x11 ]]; then
        name=$(xprop -id "$win" _NET_WM_NAME | sed -n 's/.*= "\(.*\)"$/\1/p')
        [[ $name == "$title" ]] || fail "title is '$name'"
        xprop -id "$win" WM_CLASS | grep -q '"kavori-actuarial-science"' || fail "class: $(xprop -id "$win" WM_CLASS)"
        geometry=$(xwininfo -id "$win" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
        [[ $geometry == 1320x860 ]] || fail "window is $geometry"
        xprop -id "$win" WM_NORMAL_HINTS | grep -q "program specified minimum size: 760 by 520" ||
            fail "minimum size: $(xprop -id "$win" WM_NORMAL_HINTS)"
        icon=$(xprop -id "$win" -len 16 -notype -f _NET_WM_ICON 32c ' = $0, $1' _NET_WM_ICON)
        [[ $icon == "_NET_WM_ICON = 256, 256" ]] || fail "icon: $icon"
    else
        # What the compositor was last told. The window's geometry there includes the
        # decoration's title bar above the content (a negative top); Wayland has no icon here.
        told() { grep -o -E "xdg_(toplevel|surface)@[0-9]+\.$1\(.*\)" "$out/stderr.txt" | tail -n1 | sed 's/^[^(]*//'; }
        name=$(told set_title)
        [[ $name == "(\"$title\")" ]] || fail "title is $name"
        id=$(told set_app_id)
        [[ $id == '("kavori-actuarial-science")' ]] || fail "application id is $id"
        geometry=$(told set_window_geometry | tr -d '( )')
        IFS=, read -r _ gy gw gh <<<"$geometry"
        [[ ${gw}x$((gh + gy)) == 1320x860 ]] || fail "window geometry is $geometry"
        minimum=$(told set_min_size | tr -d '( )')
        [[ $minimum == "760,$((520 - gy))" ]] || fail "minimum size is $minimum"
    fi

    # Idle, the loop sleeps: well under a tenth of a core over two seconds.
    t0=$(ticks)
    sleep 2
    t1=$(ticks)
    (( t1 - t0 <= 20 )) || fail "the idle window used $((t1 - t0)) ticks of CPU in 2 s"

    s=$(shot home-dark)
    # The empty question field, to compare with one emptied by keys (the window may open elsewhere).
    convert "$s" -crop "${question_field%%+*}+$((wx + 110))+$((wy + 12))" +repage "$out/field-home.png"
    check_scheme "$s" dark
    error=$(count_colour "$s" 940x780+$((wx + 340))+$((wy + 60)) '#FF8A7A')
    ((error < 30)) || fail "home-dark shows error-coloured text ($error pixels)"

    # A click on the theme button switches the scheme of every panel.
    xdotool mousemove $((wx + 1205)) $((wy + 22))
    sleep 0.3
    xdotool click 1
    sleep 0.5
    xdotool mousemove $((wx + 700)) $((wy + 600))
    sleep 0.5
    s=$(shot home-switched)
    check_scheme "$s" light
    stop
fi

# ---- Home page, light
if start --theme light; then
    s=$(shot home-light)
    check_scheme "$s" light

    # A question no model reads: its "Not read" card, which leaves with the page it was asked on.
    xdotool mousemove $((wx + 500)) $((wy + 22))
    sleep 0.3
    xdotool click 1
    sleep 0.3
    xdotool type --delay 20 "hello"
    sleep 0.3
    xdotool key Return
    s=$(shot notice-light)
    n=$(count_colour "$s" 940x200+$((wx + 340))+$((wy + 60)) '#B43A2A')
    ((n > 200)) || fail "notice-light: no card for a question no model reads ($n pixels of its sentence)"

    # Ctrl+K, a few letters and Enter: the best hit of the model's search opens, computed.
    xdotool key --delay 0 ctrl+k
    sleep 0.5
    xdotool type --delay 20 "partial credibility"
    sleep 0.5
    s=$(shot search-light)
    n=$(count_colour "$s" 900x700+$((wx + 360))+$((wy + 60)) '#128A5E')
    ((n < 5)) || fail "search-light: an answer before Enter ($n pixels)"
    xdotool key Return
    wait_drawn 1
    s=$(shot search-opened-light)
    n=$(count_colour "$s" 900x700+$((wx + 360))+$((wy + 60)) '#128A5E')
    ((n > 50)) || fail "search-opened-light: Enter in the search box opened no computed page ($n pixels of an answer)"
    n=$(count_colour "$s" 940x200+$((wx + 340))+$((wy + 60)) '#B43A2A')
    ((n < 30)) || fail "search-opened-light: the question's card stayed above the page opened from the side panel ($n pixels)"
    stop
fi

# ---- A question from the command line that no model reads: the notice card above the overview
if start --theme dark --ask "what colour is the sky at noon"; then
    s=$(shot ask-dark)
    check_scheme "$s" dark
    error=$(count_colour "$s" 940x200+$((wx + 340))+$((wy + 60)) '#FF8A7A')
    ((error > 200)) || fail "ask-dark: no notice in the error colour ($error pixels)"
    n=$(count_colour "$s" 940x30+$((wx + 340))+$((wy + 130)) '#FF5C93')
    ((n > 40)) || fail "ask-dark: the notice offers no capability ($n pixels of links)"

    # A quick Ctrl+A selects the whole question (the key events carry their Ctrl), so BackSpace
    # leaves the field as empty as at start.
    xdotool mousemove $((wx + 500)) $((wy + 22))
    sleep 0.3
    xdotool click 1
    sleep 0.3
    xdotool key --delay 0 ctrl+a
    # BackSpace in a frame of its own: in the same burst it can reach the field before the selection.
    sleep 0.3
    xdotool key BackSpace
    sleep 0.3
    xdotool mousemove $((wx + 1300)) $((wy + 850))
    sleep 0.3
    xdotool click 1
    sleep 0.5
    s=$(shot ask-cleared-dark)
    convert "$s" -crop "${question_field%%+*}+$((wx + 110))+$((wy + 12))" +repage "$out/field-cleared.png"
    d=$(compare -metric AE "$out/field-cleared.png" "$out/field-home.png" null: 2>&1)
    ((${d%%.*} == 0)) || fail "ask-cleared-dark: Ctrl+A and BackSpace left text in the question field (${d%%.*} pixels differ)"

    # A question typed and asked with Enter that lacks a value: its page opens without an answer
    # and says what it needs, and the notice is gone.
    xdotool mousemove $((wx + 500)) $((wy + 22))
    sleep 0.3
    xdotool click 1
    sleep 0.3
    xdotool type --delay 20 "Accumulated value: P = 1000, t = 10"
    sleep 0.3
    xdotool key Return
    wait_drawn 1
    s=$(shot ask-incomplete-dark)
    n=$(count_colour "$s" 900x40+$((wx + 360))+$((wy + 75)) '#FF5C93')
    ((n > 100)) || fail "ask-incomplete-dark: no reading card with the capability's name ($n pixels)"
    n=$(count_colour "$s" 900x40+$((wx + 360))+$((wy + 118)) '#FF8A7A')
    ((n > 200)) || fail "ask-incomplete-dark: the reading card does not say what is missing ($n pixels)"
    n=$(count_colour "$s" 940x780+$((wx + 340))+$((wy + 60)) '#3DD69B')
    ((n < 5)) || fail "ask-incomplete-dark: an incomplete question was computed ($n pixels of an answer)"
    stop
fi

# ---- A capability from the command line: its worked example is computed at once

# Places on the capability page, from the window's top-left corner: the outcome banner's title,
# the first value, the header's formula box and its conditions; the field of i and the buttons.
answer_title=400x40+360+565
first_value=260x26+380+603
formula_box=860x44+375+132
conditions=150x44+375+242
i_field="1042 410"
compute_button="427 493"
reset_button="529 493"

at() { # WxH+X+Y from the window's corner -> the same region on the screen
    local size=${1%%+*} rest=${1#*+}
    echo "$size+$((wx + ${rest%%+*}))+$((wy + ${rest#*+}))"
}
click_at() { # x y from the window's corner
    xdotool mousemove $((wx + $1)) $((wy + $2))
    sleep 0.3
    xdotool click 1
    sleep 0.3
}
# A key with Ctrl held down at leisure.
ctrl_key() {
    xdotool keydown ctrl
    sleep 0.3
    xdotool key "$1"
    sleep 0.3
    xdotool keyup ctrl
    sleep 0.3
}
# Replaces the text of the field of i and leaves the pointer away from the page.
type_i() {
    click_at $i_field
    ctrl_key a
    xdotool type --delay 100 "$1"
    sleep 0.3
}
settle() {
    xdotool mousemove $((wx + 1300)) $((wy + 850))
    wait_drawn 1
}
crop() { convert "$1" -crop "$(at "$2")" +repage "$out/$3.png"; }
differing() { local d; d=$(compare -metric AE "$out/$1.png" "$out/$2.png" null: 2>&1); echo "${d%%.*}"; }

# The page's header and its answer in one scheme.
check_page() { # shot dark|light
    local success error text inset name
    name=$(basename "$1" .png)
    if [[ $2 == dark ]]; then
        success='#3DD69B' error='#FF8A7A' text='#E8E6EF' inset=20,19,26
    else
        success='#128A5E' error='#B43A2A' text='#1D1B26' inset=250,249,252
    fi
    local n
    n=$(count_colour "$1" "$(at $answer_title)" "$success")
    ((n > 50)) || fail "$name: no \"Answer\" title in the success colour ($n pixels)"
    n=$(count_colour "$1" "$(at $answer_title)" "$error")
    ((n < 5)) || fail "$name: the banner shows the error colour ($n pixels)"
    n=$(count_colour "$1" "$(at $formula_box)" "$text")
    ((n > 100)) || fail "$name: no typeset formula ($n pixels)"
    local p
    p=$(pixel "$1" $((wx + 1200)) $((wy + 140)))
    near "$p" "$inset" || fail "$name: the formula box is $p, not $inset"
    n=$(count_colour "$1" "$(at $conditions)" "$text")
    ((n > 40)) || fail "$name: no conditions under \"Holds when\" ($n pixels)"
}

if start --theme dark --open actuarial_science/act_accumulated_value; then
    s=$(shot open-dark)
    check_scheme "$s" dark
    check_page "$s" dark
    crop "$s" $first_value value-example

    # Another rate, then Compute: a new value.
    type_i 0.1
    click_at $compute_button
    settle
    s=$(shot edited-dark)
    check_page "$s" dark
    crop "$s" $first_value value-edited
    n=$(differing value-example value-edited)
    ((n > 50)) || fail "edited-dark: the value did not change ($n pixels differ)"

    # Reset: the worked example again.
    click_at $reset_button
    settle
    s=$(shot reset-dark)
    crop "$s" $first_value value-reset
    n=$(differing value-example value-reset)
    ((n == 0)) || fail "reset-dark: the worked example's value is not back ($n pixels differ)"

    # A rate that is not a number is refused with a sentence; Enter in the field computes.
    type_i abc
    xdotool key Return
    settle
    s=$(shot refused-dark)
    n=$(count_colour "$s" "$(at $answer_title)" '#FF8A7A')
    ((n > 50)) || fail "refused-dark: no title in the error colour ($n pixels)"
    n=$(count_colour "$s" "$(at $answer_title)" '#3DD69B')
    ((n < 5)) || fail "refused-dark: the banner still shows an answer ($n pixels)"
    stop
fi

# ---- A complete question from the command line: its page, read, filled and computed at once.
# Below the reading card the page is the one --open showed, with the worked example's value.
copy_button="1230 612"
if start --theme dark --ask "Accumulated value: P = 1000, i = 0.05, t = 10"; then
    s=$(shot ask-solved-dark)
    check_scheme "$s" dark
    n=$(count_colour "$s" 900x40+$((wx + 360))+$((wy + 75)) '#FF5C93')
    ((n > 100)) || fail "ask-solved-dark: no reading card with the capability's name ($n pixels)"
    shift_down=
    for dy in $(seq 40 200); do
        crop "$s" "${first_value%%+*}+380+$((603 + dy))" value-asked
        if (($(differing value-example value-asked) == 0)); then
            shift_down=$dy
            break
        fi
    done
    if [[ -z $shift_down ]]; then
        fail "ask-solved-dark: the worked example's value is not shown below the reading card"
    else
        # The value's copy button hands over every digit the answer has.
        click_at ${copy_button% *} $((${copy_button#* } + shift_down))
        copied=$(clipboard_get)
        [[ $copied == 1628.89462678 ]] || fail "ask-solved-dark: AV copied as '$copied'"
    fi
    # A question pasted from another program is read and computed like a typed one. On Wayland,
    # SDL gives another program's clipboard a few milliseconds to arrive, which a loaded machine
    # misses; there the check would say more about the load than about the window.
    if [[ -n $shift_down && $mode == x11 ]]; then
        clipboard_put "Accumulated value: P = 2000, i = 0.05, t = 10"
        click_at 500 22
        ctrl_key a
        xdotool key BackSpace
        sleep 0.3
        ctrl_key v
        xdotool key Return
        settle
        s=$(shot pasted-dark)
        crop "$s" "${first_value%%+*}+380+$((603 + shift_down))" value-pasted
        n=$(differing value-example value-pasted)
        ((n > 50)) || fail "pasted-dark: the pasted question did not give a new value ($n pixels differ)"
        n=$(count_colour "$s" "$(at "${answer_title%%+*}+360+$((565 + shift_down))")" '#3DD69B')
        ((n > 50)) || fail "pasted-dark: no \"Answer\" title in the success colour ($n pixels)"
    fi
    stop
fi

if start --theme light --open actuarial_science/act_accumulated_value; then
    s=$(shot open-light)
    check_scheme "$s" light
    check_page "$s" light
    stop
fi

# ---- Wrapped text breaks at spaces only: a question of a hundred rates 0.05, echoed on its reading
# card over several lines, starts every line after the first with a whole 0.05, so the second
# and the fourth line (whose baselines lie a whole 29 pixels apart) begin with the same pixels.
if start --theme light --ask "rates $(printf '0.05 %.0s' $(seq 100))"; then
    s=$(shot wrapped-light)
    check_scheme "$s" light
    crop "$s" 300x12+366+111 echo-line2
    crop "$s" 300x12+366+140 echo-line4
    n=$(compare -metric AE -fuzz 10% "$out/echo-line2.png" "$out/echo-line4.png" null: 2>&1)
    ((${n%%.*} == 0)) || fail "wrapped-light: a line of the echoed question starts inside a number (${n%%.*} pixels differ)"
    stop
fi

# ---- Scripts of scripts are set no smaller than the smallest script size: in q'(j) = 1 − (p(τ))
# to the power q(j)/q(τ), the exponent's scripts reach 17 pixels above the descender of its q and
# 46 pixels across (15 and 43 when they were set at half the formula's size).
for theme in dark light; do
    start --theme $theme --open actuarial_science/act_multiple_decrement_to_single || continue
    s=$(shot scripts-$theme)
    negate=
    [[ $theme == light ]] && negate=-negate
    box=$(convert "$s" -crop "$(at 60x40+537+125)" +repage -colorspace gray $negate -threshold 50% -format '%@' info:)
    size=${box%%+*}
    ((${size%x*} >= 46 && ${size#*x} >= 17)) ||
        fail "scripts-$theme: the exponent's scripts are too small (its ink is $size pixels)"
    stop
done

# ---- A page scrolled down to its figures. On X11 the window is minimised and restored (unmapped
# and mapped: SDL takes an unmapped window for a minimised one, and without a window manager
# xdotool's windowminimize does nothing): its first picture after is the one before, figures
# included. Then a question no model reads: its card comes into view at once.
if start --theme dark --open actuarial_science/act_mack_standard_error; then
    s=$(shot figures-top-dark)
    crop "$s" 940x300+340+60 figures-top
    xdotool mousemove $((wx + 800)) $((wy + 500))
    sleep 0.3
    for _ in $(seq 15); do
        xdotool click 5
        sleep 0.05
    done
    s=$(shot figures-scrolled-dark)
    crop "$s" 940x300+340+60 figures-scrolled
    n=$(differing figures-top figures-scrolled)
    ((n > 1000)) || fail "figures-scrolled-dark: the wheel did not scroll the page ($n pixels differ)"
    if [[ $mode == x11 ]]; then
        crop "$s" 1320x860+0+0 before-minimised
        xdotool windowunmap --sync "$win"
        sleep 1
        xwininfo -id "$win" | grep -q "Map State: IsUnMapped" || fail "the window was not minimised"
        wait_idle
        xdotool windowmap --sync "$win"
        # The first picture drawn: until then the window shows the black of the screen behind it.
        restored=
        for _ in $(seq $((100 * scale))); do
            import -window root "$out/restored.png"
            if near "$(pixel "$out/restored.png" $((wx + 4)) $((wy + 4)))" 23,22,29; then
                restored=yes
                break
            fi
            sleep 0.05
        done
        if [[ -z $restored ]]; then
            fail "restored-dark: the window drew nothing after it was restored"
        else
            crop "$out/restored.png" 1320x860+0+0 restored
            n=$(differing before-minimised restored)
            ((n == 0)) || fail "restored-dark: the restored window does not show what it showed ($n pixels differ)"
        fi
        # A window manager gives a restored window the keyboard back; here the test does.
        xdotool windowfocus --sync "$win"
        sleep 0.3
    fi
    click_at 500 22
    xdotool type --delay 20 "hello"
    sleep 0.3
    xdotool key Return
    s=$(shot scrolled-asked-dark)
    n=$(count_colour "$s" 940x200+$((wx + 340))+$((wy + 60)) '#FF8A7A')
    ((n > 200)) || fail "scrolled-asked-dark: no card in view for a question no model reads ($n pixels of its sentence)"
    stop
fi

# ---- A triangle wider than its one-line field is shown again below it, whole, one row to a line,
# in an inset box.
bright() { # shot WxH+X+Y from the window's corner -> pixels brighter than 40% grey
    convert "$1" -crop "$(at "$2")" +repage -colorspace gray -threshold 40% -format '%[fx:int(mean*w*h)]' info:
}
if start --theme dark --open actuarial_science/act_mack_standard_error; then
    s=$(shot matrix-dark)
    p=$(pixel "$s" $((wx + 780)) $((wy + 560)))
    near "$p" 20,19,26 || fail "matrix-dark: no box of entries below the triangle's field ($p)"
    n=$(bright "$s" 250x60+380+535)
    ((n > 500)) || fail "matrix-dark: the box below the triangle's field shows no entries ($n pixels)"
    stop
fi

# ---- Huge input: pasted and asked, in a form field, a long list computed. The window must stay
# up and answer a plain question or value right after each.
paste_text() { # file -> the clipboard, served by an xclip of ours until the next paste
    [[ -n ${xclip_pid:-} ]] && kill "$xclip_pid" 2>/dev/null
    xclip -quiet -selection clipboard -i <"$1" >/dev/null 2>&1 &
    xclip_pid=$!
    sleep 0.3
}
select_all_in() { # x y of a field from the window's corner; Ctrl held across frames
    click_at "$1" "$2"
    xdotool keydown ctrl
    sleep 0.3
    xdotool key a
    sleep 0.3
}
paste_into() { # x y of a field: its text is replaced by the clipboard's
    select_all_in "$1" "$2"
    xdotool key v
    sleep 0.3
    xdotool keyup ctrl
    sleep 0.5
}
type_into() { # x y text: the field's text is replaced by the text
    select_all_in "$1" "$2"
    xdotool keyup ctrl
    sleep 0.3
    xdotool key BackSpace
    sleep 0.3
    xdotool type --delay 20 "$3"
    sleep 0.3
}
alive() { # what -> fails when kavori is gone
    kill -0 "$kpid" 2>/dev/null && return 0
    fail "$1: the window is gone"
    wait "$kpid"
    kpid=
    cat "$out/stderr.txt"
    return 1
}

huge_input_checks() {
    local n s big=$out/big.txt
    if start --theme dark; then
        for _ in $(seq 445); do printf '%s' 'Accumulated value: P = 1000, i = 0.05, t = 10 '; done >"$big"
        paste_text "$big"
        paste_into 500 22
        xdotool key Return
        wait_drawn 1.5
        if alive "a pasted question of 20,000 characters"; then
            s=$(shot huge-question-dark)
            # The reader's reason, "The question is longer than 2000 characters.", in the notice.
            n=$(count_colour "$s" 940x400+$((wx + 340))+$((wy + 60)) '#FF8A7A')
            ((n > 100)) || fail "huge-question-dark: no notice in the error colour ($n pixels)"
            type_into 500 22 "Accumulated value: P = 1000, i = 0.05, t = 10"
            xdotool key Return
            settle
            s=$(shot huge-question-after-dark)
            n=$(count_colour "$s" 900x40+$((wx + 360))+$((wy + 75)) '#FF5C93')
            ((n > 100)) || fail "huge-question-after-dark: a plain question is not read after the long one ($n pixels)"
            stop
        fi
    fi

    # The page of cash flows: its amounts, times and rate fields and its Compute button.
    local amounts_field="593 450" rate_field="593 498" compute="427 534"
    if start --theme dark --open actuarial_science/act_present_value_cash_flows; then
        { printf '%*s' 25000 '' | tr ' ' '['; printf '%*s' 25000 '' | tr ' ' ']'; } >"$big"
        paste_text "$big"
        paste_into $rate_field
        xdotool key Return
        settle
        if alive "50,000 characters in a form field"; then
            s=$(shot huge-field-dark)
            n=$(count_colour "$s" 900x780+$((wx + 360))+$((wy + 60)) '#FF8A7A')
            ((n > 50)) || fail "huge-field-dark: the value is not refused with a sentence ($n pixels)"
            type_into $rate_field 0.05
            click_at $compute
            settle
            s=$(shot huge-field-after-dark)
            n=$(count_colour "$s" 900x780+$((wx + 360))+$((wy + 60)) '#3DD69B')
            ((n > 50)) || fail "huge-field-after-dark: no answer after the long value ($n pixels)"

            { printf '%s' "[1"; for _ in $(seq 4999); do printf '%s' ", 1"; done; printf '%s' "]"; } >"$big"
            paste_text "$big"
            paste_into $amounts_field
            # Enter in the field: the box of its entries below it moves the Compute button down.
            xdotool key Return
            settle
            if alive "a list of 5,000 entries computed"; then
                s=$(shot huge-list-dark)
                n=$(count_colour "$s" 900x780+$((wx + 360))+$((wy + 60)) '#FF8A7A')
                ((n > 50)) || fail "huge-list-dark: the list is not answered with a sentence ($n pixels)"
                type_into $amounts_field "100, 200, 300"
                click_at $compute
                settle
                s=$(shot huge-list-after-dark)
                n=$(count_colour "$s" 900x780+$((wx + 360))+$((wy + 60)) '#3DD69B')
                ((n > 50)) || fail "huge-list-after-dark: no answer after the long list ($n pixels)"
                stop
            fi
        fi
    fi
    [[ -n ${xclip_pid:-} ]] && kill "$xclip_pid" 2>/dev/null
    xclip_pid=
}
# ---- A column and a table copied from a spreadsheet, and a triangle from a CSV file: their line
# breaks, tabs and commas separate the entries, so the answer is the one of the same numbers typed
# (the worked example's). Each paste follows an edit that gives another answer, so a paste that did
# nothing is seen.
spreadsheet_checks() {
    local n s text=$out/spreadsheet.txt
    local counts_field="590 488" pg_value=260x26+380+634
    if start --theme dark --open actuarial_science/act_poisson_gamma_credibility; then
        s=$(shot column-example-dark)
        crop "$s" $pg_value column-example
        type_into $counts_field 5
        xdotool key Return
        settle
        s=$(shot column-typed-dark)
        crop "$s" $pg_value column-typed
        n=$(differing column-example column-typed)
        ((n > 50)) || fail "column-typed-dark: another count gave the same answer ($n pixels differ)"
        printf '2\n1\n3\n' >"$text"
        paste_text "$text"
        paste_into $counts_field
        xdotool key Return
        settle
        s=$(shot column-pasted-dark)
        crop "$s" $pg_value column-pasted
        n=$(differing column-example column-pasted)
        ((n == 0)) || fail "column-pasted-dark: the pasted column 2, 1, 3 is not read as three counts ($n pixels differ)"

        # A text beyond what the clipboard hands over whole: the field keeps its text and says why.
        head -c 1200000 /dev/zero | tr '\0' '1' >"$text"
        paste_text "$text"
        paste_into $counts_field
        settle
        if alive "a paste of 1.2 MB"; then
            s=$(shot paste-refused-dark)
            n=$(count_colour "$s" "$(at 440x30+380+500)" '#FF8A7A')
            ((n > 15)) || fail "paste-refused-dark: a refused paste says nothing below its field ($n pixels)"
            stop
        fi
    fi

    local triangle_field="590 490" se_value=600x26+380+736
    if start --theme dark --open actuarial_science/act_mack_standard_error; then
        s=$(shot triangle-example-dark)
        crop "$s" $se_value triangle-example
        type_into $triangle_field "1 2; 3 4"
        xdotool key Return
        settle
        s=$(shot triangle-typed-dark)
        crop "$s" $se_value triangle-typed
        n=$(differing triangle-example triangle-typed)
        ((n > 50)) || fail "triangle-typed-dark: another triangle gave the same answer ($n pixels differ)"
        printf '1000\t1800\t2100\t2200\n1100\t2000\t2300\t0\n1200\t2100\t0\t0\n1300\t0\t0\t0\n' >"$text"
        paste_text "$text"
        paste_into $triangle_field
        xdotool key Return
        settle
        s=$(shot triangle-pasted-dark)
        crop "$s" $se_value triangle-pasted
        n=$(differing triangle-example triangle-pasted)
        ((n == 0)) || fail "triangle-pasted-dark: the pasted triangle is not read row by row ($n pixels differ)"

        # The same triangle as lines of a CSV file: each line is its row as typed, and the cells
        # it leaves out are the zeros the field's label asks for.
        type_into $triangle_field "1 2; 3 4"
        xdotool key Return
        settle
        printf '1000,1800,2100,2200\n1100,2000,2300\n1200,2100\n1300\n' >"$text"
        paste_text "$text"
        paste_into $triangle_field
        xdotool key Return
        settle
        s=$(shot csv-triangle-pasted-dark)
        crop "$s" $se_value csv-triangle-pasted
        n=$(differing triangle-example csv-triangle-pasted)
        ((n == 0)) || fail "csv-triangle-pasted-dark: the CSV triangle is not read line by line ($n pixels differ)"
        stop
    fi
    [[ -n ${xclip_pid:-} ]] && kill "$xclip_pid" 2>/dev/null
    xclip_pid=
}

# ---- Pastes that do not fit their field and a held Enter. A one-number field refuses a column
# with a sentence below it and takes the one line among blank ones; a triangle copied with empty
# cells keeps them in place as the zeros its label asks for; a table without that rule names its
# first empty cell; a table of thousands written "1,000" is read one number to a cell; a table of
# 20,000 entries is taken whole, also when the clipboard hands it over in pieces; a text too long
# for the question box is refused below the box. A held Enter asks or computes once: its repeats
# start nothing, and a new press acts again.
paste_limit_checks() {
    local n s copied text=$out/input.txt
    if start --theme dark --open actuarial_science/act_accumulated_value; then
        type_i 0.1
        xdotool key Return
        settle
        s=$(shot rate-typed-dark)
        crop "$s" $first_value value-rate-typed
        click_at $reset_button
        settle
        printf '0.2\n0.1\n0.3\n' >"$text"
        paste_text "$text"
        paste_into $i_field
        s=$(shot column-into-number-dark)
        n=$(count_colour "$s" "$(at 430x26+860+424)" '#FF8A7A')
        ((n > 15)) || fail "column-into-number-dark: a column pasted into the rate says nothing below it ($n pixels)"
        xdotool key Return
        settle
        s=$(shot column-into-number-computed-dark)
        n=$(count_colour "$s" "$(at 900x300+360+540)" '#3DD69B')
        ((n > 50)) || fail "column-into-number-computed-dark: the rate did not keep its value ($n pixels of an answer)"
        printf '\n0.1\r\n\r\n' >"$text"
        paste_text "$text"
        paste_into $i_field
        xdotool key Return
        settle
        s=$(shot line-into-number-dark)
        crop "$s" $first_value value-line-pasted
        n=$(differing value-rate-typed value-line-pasted)
        ((n == 0)) || fail "line-into-number-dark: the one line among blank ones is not the rate ($n pixels differ)"
        stop
    fi

    # A triangle copied from a spreadsheet, its unknown lower right left empty, with Windows line
    # ends and a tab after every row: the worked example's answer.
    local triangle_field="590 490" se_value=600x26+380+736
    if start --theme dark --open actuarial_science/act_mack_standard_error; then
        s=$(shot blank-triangle-example-dark)
        crop "$s" $se_value blank-triangle-example
        type_into $triangle_field "1 2; 3 4"
        xdotool key Return
        settle
        printf '1000\t1800\t2100\t2200\t\r\n1100\t2000\t2300\t\t\r\n1200\t2100\t\t\t\r\n1300\t\t\t\t\r\n' >"$text"
        paste_text "$text"
        paste_into $triangle_field
        xdotool key Return
        settle
        s=$(shot blank-triangle-pasted-dark)
        crop "$s" $se_value blank-triangle-pasted
        n=$(differing blank-triangle-example blank-triangle-pasted)
        ((n == 0)) || fail "blank-triangle-pasted-dark: the empty cells are not read as zeros in their places ($n pixels differ)"
        stop
    fi

    local table_field="590 437" z_copy="1230 750"
    if start --theme dark --open actuarial_science/act_buhlmann_empirical; then
        printf '3\t5\t7\n6\t\t9\n' >"$text"
        paste_text "$text"
        paste_into $table_field
        s=$(shot empty-cell-dark)
        n=$(count_colour "$s" "$(at 440x26+380+449)" '#FF8A7A')
        ((n > 15)) || fail "empty-cell-dark: a table with an empty cell is not refused below its field ($n pixels)"

        # Thousands as a spreadsheet shows them, each cell one number: the credibility of the
        # numbers written, Z = 55/56 from a mean of 7000 (as ones and zeros, 0.661 from 3.5). The
        # field held the worked example, whose Z is another.
        printf '1,000\t2,000\t4,000\r\n10,000\t12,000\t13,000\r\n' >"$text"
        paste_text "$text"
        paste_into $table_field
        xdotool key Return
        settle
        shot thousands-table-dark >/dev/null
        click_at $z_copy
        copied=$(clipboard_get)
        [[ $copied == 0.982142857143 ]] || fail "thousands-table-dark: a pasted table of thousands gave Z = '$copied'"

        # 200 risks by 100 periods, entries of ten characters: 220,000 bytes copied.
        awk 'BEGIN { for (r = 0; r < 200; ++r) { line = ""
                     for (c = 0; c < 100; ++c) line = line (c ? "\t" : "") sprintf("%.5f", 1000 + 3.7 * r + (r * c * 7919) % 101)
                     print line } }' >"$text"
        paste_text "$text"
        paste_into $table_field
        xdotool key Return
        wait_drawn 2
        if alive "a table of 20,000 entries"; then
            # Its answer below the box of its entries.
            s=$(shot big-table-dark)
            n=$(count_colour "$s" "$(at 300x30+360+680)" '#3DD69B')
            ((n > 50)) || fail "big-table-dark: a table of 20,000 entries is not computed ($n pixels of an answer)"
            crop "$s" 900x420+360+420 big-table-whole

            # The same table handed over in pieces.
            type_into $table_field "3 5 7; 6 12 9"
            xdotool key Return
            settle
            [[ -n ${xclip_pid:-} ]] && kill "$xclip_pid" 2>/dev/null
            xclip_pid=
            if [[ -z ${KAVORI_CLIPBOARD_IN_PIECES:-} ]]; then
                fail "KAVORI_CLIPBOARD_IN_PIECES names no program that offers a clipboard in pieces"
            else
                "$KAVORI_CLIPBOARD_IN_PIECES" "$text" 16384 &
                xclip_pid=$!
                sleep 0.3
                paste_into $table_field
                xdotool key Return
                wait_drawn 2
                s=$(shot big-table-in-pieces-dark)
                crop "$s" 900x420+360+420 big-table-in-pieces
                n=$(differing big-table-whole big-table-in-pieces)
                ((n == 0)) || fail "big-table-in-pieces-dark: the table handed over in pieces is not the one pasted whole ($n pixels differ)"
            fi

            # A text beyond the limit, in pieces: refused, and the program that offers it is
            # not left waiting, so it still serves the text.
            head -c 1200000 /dev/zero | tr '\0' '1' >"$text"
            paste_text "$text"
            paste_into $table_field
            settle
            n=$(timeout 5 xclip -o -selection clipboard 2>/dev/null | wc -c)
            ((n == 1200000)) || fail "after a refused paste of 1.2 MB the clipboard's owner hands over $n bytes"
            stop
        fi
    fi

    # The question box: a paste beyond its limit leaves the question and says why right below it.
    if start --theme dark; then
        click_at 500 22
        xdotool type --delay 20 "Accumulated value: P = 1000, i = 0.05, t = 10"
        sleep 0.3
        head -c 750001 /dev/zero | tr '\0' '1' >"$text"
        paste_text "$text"
        ctrl_key v
        s=$(shot question-paste-refused-dark)
        n=$(count_colour "$s" "$(at 900x16+110+38)" '#FF8A7A')
        ((n > 15)) || fail "question-paste-refused-dark: the refused paste says nothing below the question box ($n pixels)"
        xdotool key Return
        settle
        s=$(shot question-kept-dark)
        n=$(count_colour "$s" 900x40+$((wx + 360))+$((wy + 75)) '#FF5C93')
        ((n > 100)) || fail "question-kept-dark: the question box lost its question ($n pixels of a reading card)"

        # The search box says why it refuses the same paste below itself, not in a question's card.
        xdotool key --delay 0 ctrl+k
        sleep 0.5
        ctrl_key v
        s=$(shot search-paste-refused-dark)
        n=$(count_colour "$s" "$(at 300x40+12+84)" '#FF8A7A')
        ((n > 15)) || fail "search-paste-refused-dark: the refused paste says nothing below the search box ($n pixels)"
        n=$(count_colour "$s" "$(at 940x120+340+60)" '#FF8A7A')
        ((n < 5)) || fail "search-paste-refused-dark: the refusal is in a card of the page ($n pixels)"
        stop
    fi
    [[ -n ${xclip_pid:-} ]] && kill "$xclip_pid" 2>/dev/null
    xclip_pid=
}

held_enter_checks() {
    local n s
    # An incomplete question asked with a held Enter: its page says what it needs and shows no
    # answer, as after one press; a new press computes and says which value is missing.
    if start --theme dark; then
        click_at 500 22
        xdotool type --delay 20 "Accumulated value: P = 1000, t = 10"
        sleep 0.3
        xdotool keydown Return
        sleep 2
        xdotool keyup Return
        settle
        s=$(shot held-enter-dark)
        n=$(count_colour "$s" 900x40+$((wx + 360))+$((wy + 118)) '#FF8A7A')
        ((n > 200)) || fail "held-enter-dark: the reading card does not say what is missing ($n pixels)"
        n=$(count_colour "$s" "$(at 900x120+360+700)" '#FF8A7A')
        ((n < 5)) || fail "held-enter-dark: the repeats of a held Enter computed the page ($n pixels of a banner)"
        xdotool key Return
        settle
        s=$(shot held-enter-then-pressed-dark)
        n=$(count_colour "$s" "$(at 900x120+360+700)" '#FF8A7A')
        ((n > 50)) || fail "held-enter-then-pressed-dark: a new press of Enter did not compute ($n pixels of a banner)"
        stop
    fi
}
[[ $mode == x11 ]] && paste_limit_checks
held_enter_checks

# The long texts arrive by pasting from another program, which SDL reads in time only on X11.
[[ $mode == x11 ]] && huge_input_checks
[[ $mode == x11 ]] && spreadsheet_checks

if ((failures > 0)); then
    echo "$failures check(s) failed; screenshots in $out"
    exit 1
fi
echo "window checks passed; screenshots in $out"
