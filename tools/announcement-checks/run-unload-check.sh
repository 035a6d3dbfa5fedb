#!/usr/bin/env bash
# Deletes the last plug-in instance and unloads the VST3 while its announcement
# fetch is held open by the stand-in server, then lets the server go so that a
# fetch still running would wake up, and checks that the host process neither
# crashes nor hangs.
#
# Usage: run-unload-check.sh <VellotapUnloadCheck> <VELLOTAP.vst3> <server base URL of the build> <stand-in server>
set -euo pipefail

if [ "${1:-}" = --inside ]; then
    tool="$2" vst3="$3" record="$4" output="$5"
    "$tool" --vst3 "$vst3" --record "$record" --linger-ms 2000 > "$output" 2>&1 &
    pid=$!

    # Bounds for a hang, not speed figures: each step needs well under a second,
    # and a fetch left to run would need 30 s or more.
    for _ in $(seq 1 150); do
        grep -q "module unloaded" "$output" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done

    # The held connection closes: a fetch thread left inside the unloaded code
    # would return into it now, while the process lingers.
    kill "$VELLOTAP_STAND_IN_PID" 2>/dev/null || true

    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid"
        wait "$pid" 2>/dev/null || true
        echo "the host process did not exit"
        exit 124
    fi
    wait "$pid"
    exit $?
fi

tool="$1" vst3="$2" url="$3" server="$4"
here="$(cd "$(dirname "$0")" && pwd)"
[ -x "$tool" ] || { echo "no check program at $tool"; exit 1; }
[ -d "$vst3" ] || { echo "no VST3 bundle at $vst3"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The list reply is held back for longer than the list request's own time-out
# (30 s): only a cancelled fetch lets the instance go at once.
echo '{ "list": { "delay": 40, "body": "{\"announcements\": [{\"id\": \"too-late\"}]}" } }' > "$work/behaviour.json"
: > "$work/record.jsonl"

status=0
"$here/run-with-stand-in.sh" "$url" "$server" "$work/behaviour.json" "$work/record.jsonl" \
    "$0" --inside "$tool" "$vst3" "$work/record.jsonl" "$work/output.txt" || status=$?

cat "$work/output.txt" 2>/dev/null || true
echo "requests the server received:"
cat "$work/record.jsonl"

case "$status" in
    0) ;;
    77) exit 77 ;;
    124) echo "the host process hung: a fetch kept the instance or the module from going"; exit 1 ;;
    *) echo "the host process failed with status $status (a fetch thread ran on in the unloaded module?)"; exit 1 ;;
esac

if ! grep -q "module unloaded" "$work/output.txt"; then
    echo "the module was never unloaded"
    exit 1
fi
if ! grep -q '"/api/announcements"' "$work/record.jsonl"; then
    echo "the fetch never reached the server"
    exit 1
fi
if grep -q '"/api/analytics/announcement"' "$work/record.jsonl"; then
    echo "a report was sent although the editor and instance were gone"
    exit 1
fi
echo "the instance was deleted and the module unloaded with its fetch in flight; the process lived on and exited cleanly"
