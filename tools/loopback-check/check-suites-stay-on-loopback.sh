#!/usr/bin/env bash
# Runs test suites under strace inside the loopback-only namespaces of
# tools/loopback-only.sh and checks every connect, sendto and sendmmsg they make
# (check_addresses.py): each must name a loopback address, a local socket or
# the kernel. The suites must also pass as they do anywhere else.
#
# Usage: check-suites-stay-on-loopback.sh <test executable>...
# Exits 77 (skipped) where no network namespace can be made.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [ "${VELLOTAP_LOOPBACK_ONLY:-}" != 1 ]; then
    exec "$here/../loopback-only.sh" --require "$0" "$@"
fi

command -v strace > /dev/null || { echo "strace is missing: skipped"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

status=0
for suite in "$@"; do
    name="$(basename "$suite")"
    log="$work/$name.strace"
    if ! strace -f --seccomp-bpf -qq -e trace=connect,sendto,sendmmsg -e signal=none -o "$log" \
        "$suite" > "$work/$name.log" 2>&1; then
        tail -n 40 "$work/$name.log"
        echo "$name failed under strace"
        status=1
    fi
    python3 "$here/check_addresses.py" "$log" "$name" || status=1
done
exit "$status"
