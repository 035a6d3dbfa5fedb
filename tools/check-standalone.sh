#!/usr/bin/env bash
# Starts the Standalone on a virtual display and checks that it stays up and
# shows its window. Usage: tools/check-standalone.sh <path to the Standalone>
set -euo pipefail

standalone="$1"
[ -x "$standalone" ] || { echo "no Standalone at $standalone"; exit 1; }

if [ -z "${VELLOTAP_INSIDE_XVFB:-}" ]; then
    export VELLOTAP_INSIDE_XVFB=1
    exec xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" "$0" "$@"
fi

# A home of its own: the Standalone keeps its audio settings there.
export HOME="$(mktemp -d)"
trap 'rm -rf "$HOME"' EXIT

"$standalone" &
pid=$!

for _ in $(seq 1 40); do
    sleep 0.25
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" || true
        echo "the Standalone exited early"
        exit 1
    fi
    if xwininfo -root -tree | grep -q '"VELLOTAP"'; then
        break
    fi
done

windows=$(xwininfo -root -tree | grep '"VELLOTAP"' || true)
kill "$pid"
wait "$pid" 2>/dev/null || true

if [ -z "$windows" ]; then
    echo "the Standalone did not show a VELLOTAP window"
    exit 1
fi

echo "the Standalone ran and showed its window:"
echo "$windows"
