#!/usr/bin/env bash
# Deletes the last plug-in instance and unloads the VST3 while its announcement
# fetch is held open by the stand-in server, and checks that the host process
# then exits cleanly and at once.
#
# Usage: run-unload-check.sh <VellotapUnloadCheck> <VELLOTAP.vst3> <server base URL of the build> <stand-in server>
set -euo pipefail

tool="$1" vst3="$2" url="$3" server="$4"
here="$(cd "$(dirname "$0")" && pwd)"
[ -x "$tool" ] || { echo "no check program at $tool"; exit 1; }
[ -d "$vst3" ] || { echo "no VST3 bundle at $vst3"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The list reply is held back for longer than the list request's own time-out
# (30 s): only a cancelled fetch lets the process end within the bound below.
echo '{ "list": { "delay": 40, "body": "{\"announcements\": [{\"id\": \"too-late\"}]}" } }' > "$work/behaviour.json"
: > "$work/record.jsonl"

# A bound for a hang, not a speed figure: the program needs well under a
# second once the server has the request, and would need 30 s or more if the
# fetch were left to run.
status=0
"$here/run-with-stand-in.sh" "$url" "$server" "$work/behaviour.json" "$work/record.jsonl" \
    timeout --kill-after=5 15 "$tool" --vst3 "$vst3" --record "$work/record.jsonl" || status=$?

echo "requests the server received:"
cat "$work/record.jsonl"

case "$status" in
    0) ;;
    77) exit 77 ;;
    124 | 137) echo "the host process did not exit: a fetch kept it alive after the module was unloaded"; exit 1 ;;
    *) echo "the host process failed with status $status"; exit 1 ;;
esac

if ! grep -q '"/api/announcements"' "$work/record.jsonl"; then
    echo "the fetch never reached the server"
    exit 1
fi
if grep -q '"/api/analytics/announcement"' "$work/record.jsonl"; then
    echo "a report was sent although the editor and instance were gone"
    exit 1
fi
echo "the instance was deleted and the module unloaded with its fetch in flight; the process exited cleanly"
