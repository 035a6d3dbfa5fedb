#!/usr/bin/env bash
# Deletes the last plug-in instance and unloads the VST3 while its announcement
# fetch is held open by the stand-in server, and checks that the host process
# then exits cleanly and at once.
#
# Usage: run-unload-check.sh <VellotapUnloadCheck> <VELLOTAP.vst3> <server base URL of the build> <stand-in server>
#
# The bundle fetches from the address it was built with (by default the
# reserved ".example" host). Inside a private mount and network namespace that
# host is 127.0.0.1 (/etc/hosts), the system's trust bundle holds only a
# throwaway certificate for it, and the stand-in server answers there over TLS,
# so the bundle runs its real request code and nothing leaves the machine.
# Needs root for the namespaces; exits with 77 (skipped) without it.
set -euo pipefail

if [ "${1:-}" != --inside ]; then
    tool="$1" vst3="$2" url="$3" server="$4"
    [ -x "$tool" ] || { echo "no check program at $tool"; exit 1; }
    [ -d "$vst3" ] || { echo "no VST3 bundle at $vst3"; exit 1; }

    if ! unshare --mount --net true 2>/dev/null; then
        echo "private mount and network namespaces are not permitted here (needs root): skipped"
        exit 77
    fi

    exec unshare --mount --net --propagation private -- "$0" --inside "$tool" "$vst3" "$url" "$server"
fi

tool="$2" vst3="$3" url="$4" server="$5"
read -r scheme host port < <(python3 -c '
import sys, urllib.parse
u = urllib.parse.urlsplit(sys.argv[1])
print(u.scheme, u.hostname, u.port or (443 if u.scheme == "https" else 80))' "$url")

work="$(mktemp -d)"
server_pid="" xvfb_pid=""
cleanup()
{
    for pid in $server_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

ip link set lo up

printf '127.0.0.1 localhost\n127.0.0.1 %s\n' "$host" > "$work/hosts"
mount --bind "$work/hosts" /etc/hosts

tls_arguments=()
if [ "$scheme" = https ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=$host" -addext "subjectAltName=DNS:$host" \
        -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
    mount --bind "$work/cert.pem" /etc/ssl/certs/ca-certificates.crt
    tls_arguments=(--tls-cert "$work/cert.pem" --tls-key "$work/key.pem")
fi

# The list reply is held back for longer than the list request's own time-out
# (30 s): only a cancelled fetch lets the process end before the bound below.
echo '{ "list": { "delay": 40, "body": "{\"announcements\": [{\"id\": \"too-late\"}]}" } }' > "$work/behaviour.json"
: > "$work/record.jsonl"

python3 "$server" --host 127.0.0.1 --port "$port" --port-file "$work/port" --behaviour "$work/behaviour.json" \
    --record "$work/record.jsonl" "${tls_arguments[@]}" > "$work/server.log" 2>&1 &
server_pid=$!

for _ in $(seq 1 100); do
    [ -s "$work/port" ] && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log"; echo "the stand-in server did not start"; exit 1; }
    sleep 0.05
done
[ -s "$work/port" ] || { echo "the stand-in server gave no port"; exit 1; }

# A virtual display of its own, without a window manager: the window-manager
# atoms are made first, on a server that keeps them (-noreset), or the
# framework's first top-level window in a process that is not a framework
# application dies of BadAtom.
Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!

for _ in $(seq 1 200); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }
    sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb gave no display number"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE; do
    xprop -root -format _VELLOTAP_ATOM 32a -set _VELLOTAP_ATOM "$atom"
done
xprop -root -remove _VELLOTAP_ATOM

export HOME="$work/home"
mkdir -p "$HOME"

# A bound for a hang, not a speed figure: the program needs well under a
# second once the server has the request, and would need 30 s or more if the
# fetch were left to run.
status=0
timeout --kill-after=5 15 "$tool" --vst3 "$vst3" --record "$work/record.jsonl" || status=$?

echo "requests the server received:"
cat "$work/record.jsonl"

if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "the host process did not exit: a fetch kept it alive after the module was unloaded"
    exit 1
fi
if [ "$status" -ne 0 ]; then
    echo "the host process failed with status $status"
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
echo "the instance was deleted and the module unloaded with its fetch in flight; the process exited cleanly"
