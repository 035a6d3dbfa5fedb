#!/usr/bin/env bash
# The announcement flow in the real Standalone, driven by real X events against
# the stand-in server: the first opening shows the banner and a click on its
# link goes to the desktop opener, the second opening's banner is closed with
# its close mark, and the server's record must hold "shown", "clicked", "shown"
# and "dismissed" for the first entry, each after its list request.
#
# Usage: check-standalone-announcements.sh <Standalone> <server base URL of the build> <stand-in server>
#
# Built with -DVELLOTAP_ANNOUNCEMENT_SERVER_BASE_URL=http://127.0.0.1:PORT it
# runs as any user; with any other address it needs root (see run-with-stand-in.sh).
set -euo pipefail
source "$(dirname "$0")/standalone-against-stand-in.sh"

if [ "${1:-}" != --drive ]; then
    standalone="$1" url="$2" server="$3"
    here="$(cd "$(dirname "$0")" && pwd)"
    [ -x "$standalone" ] || { echo "no Standalone at $standalone"; exit 1; }

    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT

    python3 - "$here/../announcement-server/example-announcements.json" > "$work/behaviour.json" <<'PY'
import json, sys
print(json.dumps({"list": {"body": open(sys.argv[1]).read()}, "report": {"body": "{}"}}))
PY
    run_standalone_against_stand_in "$0" "$standalone" "$url" "$server" "$work"

    actions="$(python3 - "$work/record.jsonl" <<'PY'
import json, sys, urllib.parse
for line in open(sys.argv[1]):
    r = json.loads(line)
    q = urllib.parse.parse_qs(r["query"], keep_blank_values=True)
    if r["path"] == "/api/announcements":
        print(r["method"], "list")
    else:
        print(r["method"], q.get("action", ["?"])[0], q.get("announcement_id", ["?"])[0], r["body_length"])
PY
)"
    expected="GET list
POST shown welcome-1 0
POST clicked welcome-1 0
GET list
POST shown welcome-1 0
POST dismissed welcome-1 0"
    if [ "$actions" != "$expected" ]; then
        printf 'the server saw:\n%s\nbut should have seen:\n%s\n' "$actions" "$expected"
        exit 1
    fi
    if [ "$(cat "$work/opened.txt")" != "argc=1 https://www.dorvanaudio.example/news" ]; then
        echo "the opener did not get the link once, as one argument"
        exit 1
    fi
    echo "the Standalone showed the banner, opened its link through the opener and reported shown, clicked and dismissed"
    exit 0
fi

# Inside: a display, a scratch home and the server are in place.
standalone="$2" work="$3"
record="$work/record.jsonl"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null || true' EXIT

count() { grep -c "$1" "$record" || true; }

wait_for() # <pattern> <count> <what>
{
    for _ in $(seq 1 200); do
        [ "$(count "$1")" -ge "$2" ] && return 0
        kill -0 "$pid" 2>/dev/null || { echo "the Standalone exited while waiting for $3"; exit 1; }
        sleep 0.1
    done
    echo "timed out waiting for $3"
    exit 1
}

# Clicks at a point of the editor, which fills the bottom of the window, inside
# its frame (as wide at the bottom as at the sides).
click_in_editor() # <x> <y>
{
    local geometry x y w h border
    geometry="$(xwininfo -root -tree | grep '"VELLOTAP"' | head -n 1 | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+' | head -n 1)"
    read -r w h x y < <(echo "$geometry" | tr 'x+' '  ')
    border=$(((w - 413) / 2))
    xdotool mousemove $((x + border + $1)) $((y + h - border - 442 + $2))
    sleep 0.3
    xdotool click 1
}

# Clicks on the banner until the server has the report; on a loaded machine
# the window may not take the first click yet. Once the banner is gone a
# further click lands on the editor's background beside the logo, which opens
# and sends nothing.
click_until() # <pattern> <x> <what>
{
    for _ in $(seq 1 5); do
        click_in_editor "$2" "$banner_y"
        for _ in $(seq 1 20); do
            [ "$(count "$1")" -ge 1 ] && return 0
            sleep 0.1
        done
    done
    echo "timed out waiting for $3"
    exit 1
}

# The banner lies at (10, 5, 393, 50) of the editor: its link strip is the
# 130 pixels left of the 40-pixel close strip at its right end.
link_x=288 close_x=383 banner_y=30

for opening in 1 2; do
    "$standalone" > "$work/standalone-$opening.log" 2>&1 &
    pid=$!
    wait_for 'action=shown' "$opening" "the banner of opening $opening"
    sleep 0.5 # the window maps and paints after the report returns

    if [ "$opening" = 1 ]; then
        click_until 'action=clicked' "$link_x" "the click on the link"
        for _ in $(seq 1 50); do [ -s "$work/opened.txt" ] && break; sleep 0.1; done
    else
        click_until 'action=dismissed' "$close_x" "the click on the close mark"
    fi

    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
done
