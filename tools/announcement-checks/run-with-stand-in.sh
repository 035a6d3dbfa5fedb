#!/usr/bin/env bash
# Runs a command against the stand-in announcement server listening where a
# build of the plug-in sends its requests, on a virtual display of its own, with
# a scratch home folder.
#
# Usage: run-with-stand-in.sh <build's server base URL> <stand-in server> <behaviour file> <record file> <command>...
#
# A build made with a loopback address (http://127.0.0.1:PORT) talks to the
# server directly. For any other address (such as the default, reserved
# ".example" one) the command runs inside a private mount and network namespace
# in which that host is 127.0.0.1 (/etc/hosts), the system's trust bundle holds
# only a throwaway certificate for it, and the server answers there over TLS: the
# build's own request code runs unchanged and nothing leaves the machine. That
# needs root; without it this exits with 77 (skipped).
set -euo pipefail
source "$(dirname "$0")/../virtual-display.sh"

if [ "${1:-}" = --inside ]; then
    shift
    inside=1
else
    inside=0
fi

url="$1" server="$2" behaviour="$3" record="$4"
shift 4

read -r scheme host port < <(python3 -c '
import sys, urllib.parse
u = urllib.parse.urlsplit(sys.argv[1])
print(u.scheme, u.hostname, u.port or (443 if u.scheme == "https" else 80))' "$url")

loopback=0
if [ "$scheme" = http ] && { [ "$host" = 127.0.0.1 ] || [ "$host" = localhost ]; }; then
    loopback=1
fi

if [ "$loopback" = 0 ] && [ "$inside" = 0 ]; then
    if ! command -v ip > /dev/null; then
        echo "ip (iproute2) is missing: it brings up the namespace's loopback: skipped"
        exit 77
    fi
    if ! unshare --mount --net true 2>/dev/null; then
        echo "private mount and network namespaces are not permitted here (needs root): skipped"
        exit 77
    fi

    exec unshare --mount --net --propagation private -- "$0" --inside "$url" "$server" "$behaviour" "$record" "$@"
fi

work="$(mktemp -d)"
server_pid="" xvfb_pid=""
trap 'stop_processes "$server_pid" "$xvfb_pid"; rm -rf "$work"' EXIT

tls_arguments=()
if [ "$loopback" = 0 ]; then
    ip link set lo up
    printf '127.0.0.1 localhost\n127.0.0.1 %s\n' "$host" > "$work/hosts"
    mount --bind "$work/hosts" /etc/hosts

    if [ "$scheme" = https ]; then
        openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=$host" -addext "subjectAltName=DNS:$host" \
            -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
        mount --bind "$work/cert.pem" /etc/ssl/certs/ca-certificates.crt
        tls_arguments=(--tls-cert "$work/cert.pem" --tls-key "$work/key.pem")
    fi
fi

python3 "$server" --host 127.0.0.1 --port "$port" --port-file "$work/port" --behaviour "$behaviour" \
    --record "$record" "${tls_arguments[@]}" > "$work/server.log" 2>&1 &
server_pid=$!

for _ in $(seq 1 100); do
    [ -s "$work/port" ] && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log"; echo "the stand-in server did not start on port $port"; exit 1; }
    sleep 0.05
done
[ -s "$work/port" ] || { echo "the stand-in server gave no port"; exit 1; }

# A display of its own, away from :0 (see virtual-display.sh), with the
# window-manager atoms made first.
start_virtual_display "$work" -noreset
intern_window_manager_atoms

export HOME="$work/home"
mkdir -p "$HOME"

# The command may stop the server early (to close what it holds open).
export VELLOTAP_STAND_IN_PID="$server_pid"
status=0
"$@" || status=$?
exit "$status"
