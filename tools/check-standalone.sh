#!/usr/bin/env bash
# Starts the Standalone on a virtual display and checks that it stays up and
# shows its window. Usage: tools/check-standalone.sh <path to the Standalone>
set -euo pipefail
source "$(dirname "$0")/virtual-display.sh"

standalone="$1"
[ -x "$standalone" ] || { echo "no Standalone at $standalone"; exit 1; }

# A home of its own: the Standalone keeps its audio settings there.
work="$(mktemp -d)"
xvfb_pid="" pid=""
trap 'stop_processes "$pid" "$xvfb_pid"; rm -rf "$work"' EXIT
VIRTUAL_DISPLAY_SCREEN=1280x1024x24 start_virtual_display "$work"
export HOME="$work/home"
mkdir -p "$HOME"

"$standalone" &
pid=$!

for _ in $(seq 1 40); do
    sleep 0.25
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" || true
        pid=""
        echo "the Standalone exited early"
        exit 1
    fi
    if xwininfo -root -tree | grep -q '"VELLOTAP"'; then
        break
    fi
done

windows=$(xwininfo -root -tree | grep '"VELLOTAP"' || true)
stop_processes "$pid"
pid=""

if [ -z "$windows" ]; then
    echo "the Standalone did not show a VELLOTAP window"
    exit 1
fi

echo "the Standalone ran and showed its window:"
echo "$windows"
