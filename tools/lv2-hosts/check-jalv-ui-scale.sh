#!/usr/bin/env bash
# The LV2 window in jalv.gtk3 on a virtual display at desktop scale 1 and 2:
# through XSETTINGS (Gdk/WindowScalingFactor, as GNOME sets it, served by
# xsettingsd) and through GDK_SCALE in the host's environment. jalv passes no
# ui:scaleFactor; the window must take the scale, fill the frame jalv makes
# (the scale times 413 x 442) and draw all of it. Screenshots go to <out dir>.
# Skips (exit 77) where a tool is missing.
# Usage: check-jalv-ui-scale.sh <VELLOTAP.lv2> <plugin URI> <out dir>
set -euo pipefail

bundle="$1"
uri="$2"
out="$3"
here="$(cd "$(dirname "$0")" && pwd)"

for tool in jalv.gtk3 jackd Xvfb xsettingsd xwininfo xprop import convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed"
        exit 77
    fi
done

source "$here/../virtual-display.sh"

work="$(mktemp -d)"
xvfb_pid=""
jackd_pid=""
pids=()
trap 'stop_processes "${pids[@]}" "$jackd_pid" "$xvfb_pid"; rm -rf "$work"' EXIT

mkdir -p "$out" "$work/home"
export HOME="$work/home"
VIRTUAL_DISPLAY_SCREEN=1920x1200x24 start_virtual_display "$work" -noreset
intern_window_manager_atoms

export JACK_DEFAULT_SERVER="vellotap-ui-$$"
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
sleep 1.5

failures=0

# check <name> <scale> <how>: how is "xsettings" or "gdk"
check()
{
    local name="$1" scale="$2" how="$3"
    local width=$((413 * scale)) height=$((442 * scale))
    local settings_pid="" jalv_pid=""

    if [ "$how" = xsettings ]; then
        printf 'Gdk/WindowScalingFactor %s\n' "$scale" >"$work/xsettings.conf"
        xsettingsd -c "$work/xsettings.conf" >"$work/xsettingsd.log" 2>&1 &
        settings_pid=$!
        pids+=("$settings_pid")
        sleep 0.5
        LV2_PATH="$(dirname "$bundle")" jalv.gtk3 "$uri" >"$work/jalv-$name.log" 2>&1 &
    else
        GDK_SCALE="$scale" LV2_PATH="$(dirname "$bundle")" jalv.gtk3 "$uri" >"$work/jalv-$name.log" 2>&1 &
    fi
    jalv_pid=$!
    pids+=("$jalv_pid")

    # The plug-in's window is the one of its own X client (the framework in the
    # plug-in opens a connection of its own) inside jalv's frame.
    local window=""
    for _ in $(seq 1 100); do
        window="$(xwininfo -root -tree | awk -v size="${width}x${height}+" '$0 ~ size && $2 == "(has" { print $1 }' | tail -1)"
        [ -n "$window" ] && break
        sleep 0.1
    done

    if [ -z "$window" ]; then
        echo "FAILED ($name): no ${width}x${height} window inside jalv's frame"
        xwininfo -root -tree | grep -E "[0-9]+x[0-9]+\+" | head -20
        cat "$work/jalv-$name.log"
        failures=$((failures + 1))
    else
        # Long enough for the editor's start-up sweep and first frames.
        sleep 2
        import -window "$window" "$out/lv2-jalv-$name.png"
        local size
        size="$(convert "$out/lv2-jalv-$name.png" -format '%wx%h' info:)"
        if [ "$size" != "${width}x${height}" ]; then
            echo "FAILED ($name): the window's picture is $size, not ${width}x${height}"
            failures=$((failures + 1))
        fi

        # Every quarter is drawn: the artwork varies in each, a blank quarter
        # is one flat colour.
        local quarter deviation
        for quarter in 0 1 2 3; do
            deviation="$(convert "$out/lv2-jalv-$name.png" -crop 2x2@ +repage -delete "$(( (quarter + 1) % 4 ))-$(( (quarter + 3) % 4 ))" \
                -colorspace Gray -format '%[fx:standard_deviation]' info: 2>/dev/null || echo 0)"
            if ! awk -v d="$deviation" 'BEGIN { exit !(d > 0.02) }'; then
                echo "FAILED ($name): quarter $quarter of the window is blank (deviation $deviation)"
                failures=$((failures + 1))
            fi
        done
        echo "$name: ${width}x${height} window, picture at $out/lv2-jalv-$name.png"
    fi

    kill "$jalv_pid" 2>/dev/null || true
    wait "$jalv_pid" 2>/dev/null || true
    if [ -n "$settings_pid" ]; then
        kill "$settings_pid" 2>/dev/null || true
        wait "$settings_pid" 2>/dev/null || true
    fi
}

check scale1 1 gdk
check xsettings-scale2 2 xsettings
check gdk-scale2 2 gdk

exit $((failures > 0))
