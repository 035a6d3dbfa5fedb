#!/usr/bin/env bash
# Runs the test host's LV2 window tests on a virtual display of its own.
# Usage: run-lv2-window.sh <VellotapPluginHost> <VELLOTAP.vst3> <VELLOTAP.lv2>
set -euo pipefail
source "$(dirname "$0")/../virtual-display.sh"

for tool in Xvfb xprop xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed"
        exit 77
    fi
done

work="$(mktemp -d)"
xvfb_pid=""
cleanup()
{
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

start_virtual_display "$work" -noreset
intern_window_manager_atoms
export HOME="$work/home"
mkdir -p "$HOME"

"$1" --vst3 "$2" --lv2 "$3" --gtest_filter='HostedLv2Window.*'
