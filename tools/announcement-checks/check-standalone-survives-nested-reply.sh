#!/usr/bin/env bash
# A hostile list reply in the real Standalone: the stand-in server answers the
# list request with arrays nested as deep as 4 MB allows, which would exhaust
# the fetch thread's stack in the framework's JSON reader. The Standalone must
# stay up, show no banner and send no report, and still answer a click on its
# logo (the maker's web page goes to the desktop opener) as before.
#
# Usage: check-standalone-survives-nested-reply.sh <Standalone> <server base URL of the build> <stand-in server> [web page address]
#
# Like check-standalone-announcements.sh: any user for a loopback build, root
# for any other address (see run-with-stand-in.sh).
set -euo pipefail
source "$(dirname "$0")/standalone-against-stand-in.sh"

if [ "${1:-}" != --drive ]; then
    standalone="$1" url="$2" server="$3" web_page="${4:-https://www.dorvanaudio.example}"
    [ -x "$standalone" ] || { echo "no Standalone at $standalone"; exit 1; }

    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT

    # {"announcements": [[[...]]]}, just under the 4 MB a list reply may hold.
    python3 - "$work/nested.json" <<'PY'
import sys
head, tail = b'{"announcements": ', b'}'
levels = (4 * 1024 * 1024 - len(head) - len(tail)) // 2
with open(sys.argv[1], "wb") as f:
    f.write(head + b"[" * levels + b"]" * levels + tail)
PY
    printf '{"list": {"body_file": "%s"}, "report": {"body": "{}"}}\n' "$work/nested.json" > "$work/behaviour.json"
    run_standalone_against_stand_in "$0" "$standalone" "$url" "$server" "$work"

    if [ "$(grep -c '"path": "/api/announcements"' "$work/record.jsonl" || true)" != 1 ]; then
        echo "the Standalone did not ask for the list once"
        exit 1
    fi
    if grep -q '"method": "POST"' "$work/record.jsonl"; then
        echo "the Standalone reported on a reply it should have refused"
        exit 1
    fi
    if [ "$(cat "$work/opened.txt" 2>/dev/null)" != "argc=1 $web_page/ui" ]; then
        echo "the logo did not open the web page once"
        exit 1
    fi
    echo "the Standalone refused a 4 MB reply nested $(( ($(stat -c %s "$work/nested.json") - 19) / 2 )) deep, showed nothing and still opened its web page"
    exit 0
fi

# Inside: a display, a scratch home and the server are in place.
standalone="$2" work="$3"
record="$work/record.jsonl"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null || true' EXIT

alive_or_fail() # <when>
{
    kill -0 "$pid" 2>/dev/null && return 0
    wait "$pid" && status=0 || status=$?
    pid=""
    echo "the Standalone exited (status $status) $1"
    cat "$work/standalone.log"
    exit 1
}

"$standalone" > "$work/standalone.log" 2>&1 &
pid=$!

for _ in $(seq 1 200); do
    grep -q '/api/announcements' "$record" && break
    alive_or_fail "before asking for the list"
    sleep 0.1
done
grep -q '/api/announcements' "$record" || { echo "timed out waiting for the list request"; exit 1; }

# Reading 4 MB over loopback and refusing it takes a fraction of a second; the
# reader it is kept from crashed within a second or two.
for _ in $(seq 1 50); do
    alive_or_fail "after the nested reply"
    sleep 0.1
done

# The logo area of the editor (191, 32, 70, 50), clicked until the opener has
# the web page: the window may not take the first click on a loaded machine.
geometry="$(xwininfo -root -tree | grep '"VELLOTAP"' | head -n 1 | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+' | head -n 1)"
read -r w h x y < <(echo "$geometry" | tr 'x+' '  ')
border=$(((w - 413) / 2))
for _ in $(seq 1 5); do
    xdotool mousemove $((x + border + 226)) $((y + h - border - 442 + 57))
    sleep 0.3
    xdotool click 1
    for _ in $(seq 1 20); do
        [ -s "$work/opened.txt" ] && break 2
        sleep 0.1
    done
done
alive_or_fail "after the click on the logo"

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
