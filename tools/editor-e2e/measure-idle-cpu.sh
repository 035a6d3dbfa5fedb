#!/usr/bin/env bash
# Measures the CPU share of the Standalone with its editor open and idle on a
# virtual display: user plus system time from /proc/<pid>/stat over a window of
# seconds, as a percentage of one core. A measurement, not a test: it prints
# the figure and asserts nothing.
# Usage: measure-idle-cpu.sh <path to the Standalone> [seconds, default 20] [display scale, default 1]
# A display scale other than 1 is served through xsettingsd, as a desktop at
# that scale serves it, so the editor draws at that scale.
set -euo pipefail
source "$(dirname "$0")/../virtual-display.sh"
source "$(dirname "$0")/desktop-scale.sh"

standalone="$1"
seconds="${2:-20}"
scale="${3:-1}"
[ -x "$standalone" ] || { echo "no Standalone at $standalone"; exit 1; }

work="$(mktemp -d)"
xvfb_pid="" xsettings_pid="" app_pid=""
trap 'stop_processes "$app_pid" "$xsettings_pid" "$xvfb_pid"; rm -rf "$work"' EXIT

VIRTUAL_DISPLAY_SCREEN=1600x1200x24 start_virtual_display "$work"
[ "$scale" = 1 ] || start_desktop_scale "$work" "$scale"

# A home of its own: the Standalone keeps its audio settings there.
export HOME="$work/home"
mkdir -p "$HOME"

"$standalone" >"$work/standalone.log" 2>&1 &
app_pid=$!

for _ in $(seq 1 200); do
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/standalone.log"; echo "the Standalone exited"; exit 1; }
    xwininfo -root -tree | grep -q '"VELLOTAP"' && break
    sleep 0.05
done
xwininfo -root -tree | grep -q '"VELLOTAP"' || { echo "the Standalone showed no window"; exit 1; }

# Let the opening flash and the start-up sweep finish, then park the pointer
# in a corner of the screen, away from the window.
xdotool mousemove 1590 1190
sleep 2

ticks_per_second="$(getconf CLK_TCK)"
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }

before="$(cpu_ticks)"
start="$(date +%s.%N)"
sleep "$seconds"
after="$(cpu_ticks)"
end="$(date +%s.%N)"

awk -v t="$((after - before))" -v hz="$ticks_per_second" -v a="$start" -v b="$end" \
    -v s="$scale" 'BEGIN { printf "idle editor in the Standalone at display scale %s: %.2f %% of one core over %.1f s\n", s, 100 * t / hz / (b - a), b - a }'
