#!/usr/bin/env bash
# The Standalone on a desktop at display scale 2 (xsettingsd on a virtual
# display serving Gdk/WindowScalingFactor 2, as GNOME does): its window must
# hold the editor at 826 x 884, under the Standalone's own title and
# notification bars, drawn at scale 2, pixel for pixel the offline picture. The end-to-end program puts the pointer where that picture has it,
# waits for the window to settle and reads the picture back.
# Usage: check-standalone-at-scale-2.sh <Standalone> <VellotapEditorEndToEnd> <idle@2x.png>
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../virtual-display.sh"
source "$here/desktop-scale.sh"

standalone="$1"
program="$2"
export VELLOTAP_IDLE_PICTURE="$3"

for tool in Xvfb xsettingsd xdotool xwininfo; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
[ -x "$standalone" ] || { echo "no Standalone at $standalone"; exit 1; }

work="$(mktemp -d)"
xvfb_pid="" xsettings_pid="" app_pid=""
trap 'stop_processes "$app_pid" "$xsettings_pid" "$xvfb_pid"; rm -rf "$work"' EXIT

VIRTUAL_DISPLAY_SCREEN=1600x1200x24 start_virtual_display "$work"
start_desktop_scale "$work" 2

# A home of its own: the Standalone keeps its audio settings there.
export HOME="$work/home"
mkdir -p "$HOME"

"$standalone" >"$work/standalone.log" 2>&1 &
app_pid=$!

window=""
for _ in $(seq 1 200); do
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/standalone.log"; echo "the Standalone exited"; exit 1; }
    window="$(xwininfo -root -tree | grep '"VELLOTAP"' | awk '{ print $1 }' | head -n 1 || true)"
    [ -n "$window" ] && xwininfo -id "$window" | grep -q IsViewable && break
    window=""
    sleep 0.05
done
[ -n "$window" ] || { echo "the Standalone showed no window"; exit 1; }

# The window takes its final size once the editor is laid out in it: twice
# that of a window at scale 1, the editor's 413 x 442 and the bars.
sleep 2
info="$(xwininfo -id "$window")"
echo "the Standalone's window: $(awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w " x " h }' <<<"$info")"

VELLOTAP_STANDALONE_WINDOW="$window" "$program" --gtest_filter='StandaloneWindowAtDisplayScale2.*'
