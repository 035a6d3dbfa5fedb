#!/usr/bin/env bash
# Runs a command with no network but loopback: in a network namespace of its
# own that holds only `lo`, where name lookups go to 127.0.0.1 (nothing answers
# there, so a lookup fails at once) instead of the machine's resolver. Servers
# the tests start on loopback work as before; nothing can leave the machine.
#
# Usage: tools/loopback-only.sh [--require] <command>...
#
# As root the namespaces are made directly. Another user gets them inside a user
# namespace where the kernel allows one, and the command then runs as that
# user's own uid again, with no privilege it did not have before. Where neither
# works the command runs on the machine's network after a warning, or, with
# --require, exits 77 (skipped).
#
# Inside, VELLOTAP_LOOPBACK_ONLY=1 is set and a nested call runs the command
# as it is.
set -euo pipefail

require=0
if [ "${1:-}" = --require ]; then
    require=1
    shift
fi

only_loopback_here()
{
    [ "$(ip -o link show 2>/dev/null | grep -vc ': lo:' || true)" = 0 ]
}

# Inside the new namespaces, with the privilege to set them up.
if [ "${1:-}" = --inside ]; then
    shift
    run_as="$1"
    shift

    ip link set lo up

    # The replacements stay for as long as the command runs: a file mounted
    # over a bind mount whose source is gone fails with ENOENT, and tests mount
    # their own resolver over this one.
    replacements="$(mktemp -d)"
    trap 'rm -rf "$replacements"' EXIT

    if [ -e /etc/resolv.conf ]; then
        echo "nameserver 127.0.0.1" > "$replacements/resolv.conf"
        mount --bind "$replacements/resolv.conf" /etc/resolv.conf
    fi
    # Other host sources (mDNS, systemd-resolved) answer through a daemon that
    # sits outside this namespace: only the hosts file and the resolver above.
    if [ -e /etc/nsswitch.conf ]; then
        sed 's/^hosts:.*/hosts: files dns/' /etc/nsswitch.conf > "$replacements/nsswitch.conf"
        mount --bind "$replacements/nsswitch.conf" /etc/nsswitch.conf
    fi

    export VELLOTAP_LOOPBACK_ONLY=1
    if [ "$run_as" = root ]; then
        "$@"
    else
        unshare --user --map-user="${run_as%:*}" --map-group="${run_as#*:}" -- "$@"
    fi
    exit
fi

if [ "${VELLOTAP_LOOPBACK_ONLY:-}" = 1 ] && only_loopback_here; then
    exec "$@"
fi

if [ "$(id -u)" -eq 0 ] && unshare --net --mount true 2>/dev/null; then
    exec unshare --net --mount -- "$0" --inside root "$@"
fi

if unshare --user --map-root-user --net --mount true 2>/dev/null; then
    exec unshare --user --map-root-user --net --mount -- "$0" --inside "$(id -u):$(id -g)" "$@"
fi

if [ "$require" = 1 ]; then
    echo "no network namespace can be made here (needs root or user namespaces): skipped"
    exit 77
fi
echo "loopback-only.sh: no network namespace can be made here (needs root or user namespaces);" \
    "running on the machine's network, where the default build's lookups of its .example hosts reach the resolver" >&2
exec "$@"
