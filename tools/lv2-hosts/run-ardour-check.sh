#!/usr/bin/env bash
# The built LV2 bundle in Ardour 7, headless: ardour-check.lua drives it and
# this script judges what Ardour reported. Skips (exit 77) without ardour7-lua.
# Usage: run-ardour-check.sh <VELLOTAP.lv2> <plugin URI>
set -euo pipefail

bundle="$1"
uri="$2"
here="$(cd "$(dirname "$0")" && pwd)"

if ! command -v ardour7-lua >/dev/null; then
    echo "SKIPPED: ardour7-lua is not installed (Debian package ardour)"
    exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"

# Ardour finds LV2 bundles through LV2_PATH; its settings go to a home of its own.
HOME="$work/home" CHECK_DIR="$work" PLUGIN_URI="$uri" LV2_PATH="$(dirname "$bundle")" \
    timeout 120 ardour7-lua "$here/ardour-check.lua" >"$work/report.txt" 2>&1 || true
cat "$work/report.txt"

# ardour7-lua's own exit status says nothing of the script; the script's last
# line does.
if ! grep -q "^check finished$" "$work/report.txt"; then
    echo "FAILED: ardour7-lua did not finish the check"
    exit 1
fi

python3 "$here/judge_ardour_report.py" "$work/report.txt"
