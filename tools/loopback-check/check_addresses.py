#!/usr/bin/env python3
"""Reads an strace log of connect, sendto and sendmmsg calls and fails when
one names an address beyond this machine.

Allowed: AF_INET in 127.0.0.0/8, AF_INET6 ::1 (or an IPv4-mapped 127/8),
AF_UNIX, AF_NETLINK to the kernel (nl_pid=0: interface lists), AF_UNSPEC
(dissolves a datagram socket's association, sends nothing), and no address at
all (a connected socket, whose connect was checked).

Usage: check_addresses.py <strace log> <what ran>
"""

import collections
import ipaddress
import re
import sys

CALL = re.compile(r"^(?:\[pid\s+\d+\]\s+)?(?:\d+\s+)?(connect|sendto|sendmmsg)\((.*)$")
FAMILY = re.compile(r"sa_family=(AF_[A-Z0-9]+)")
INET = re.compile(r'sin_port=htons\((\d+)\), sin_addr=inet_addr\("([^"]+)"\)')
INET6 = re.compile(r'sin6_port=htons\((\d+)\).*?inet_pton\(AF_INET6, "([^"]+)"')
NETLINK_PID = re.compile(r"nl_pid=(\d+)")


def inet_label(address, port):
    """The name server's port apart, ports are the tests' own servers' and vary."""
    return f"{address}:{port} (name server)" if port == "53" else f"{address}, other ports"


def classify(arguments):
    """Returns (allowed, label) for one call's argument text."""
    family = FAMILY.search(arguments)
    if family is None:
        return True, "no address (connected socket)"
    family = family.group(1)

    if family == "AF_INET":
        match = INET.search(arguments)
        if match is None:
            return False, "AF_INET, unreadable"
        port, address = match.groups()
        return ipaddress.ip_address(address).is_loopback, inet_label(address, port)

    if family == "AF_INET6":
        match = INET6.search(arguments)
        if match is None:
            return False, "AF_INET6, unreadable"
        port, address = match.groups()
        parsed = ipaddress.ip_address(address)
        mapped = parsed.ipv4_mapped
        loopback = parsed.is_loopback or (mapped is not None and mapped.is_loopback)
        return loopback, inet_label(f"[{address}]", port)

    if family == "AF_NETLINK":
        match = NETLINK_PID.search(arguments)
        to_kernel = match is not None and match.group(1) == "0"
        return to_kernel, "AF_NETLINK to the kernel" if to_kernel else "AF_NETLINK to a process"

    if family in ("AF_UNIX", "AF_UNSPEC"):
        return True, family

    return False, family


def main():
    log, what = sys.argv[1], sys.argv[2]
    seen = collections.Counter()
    beyond = []

    with open(log, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            match = CALL.match(line.strip())
            if match is None:
                continue
            call, arguments = match.groups()
            allowed, label = classify(arguments)
            seen[f"{call} {label}"] += 1
            if not allowed:
                beyond.append(line.strip())

    print(f"{what}: {sum(seen.values())} connect/sendto/sendmmsg calls")
    for label, count in sorted(seen.items()):
        print(f"  {count:6d}  {label}")

    if not seen:
        print("strace saw no call at all: the trace did not work")
        return 1

    if beyond:
        print(f"{len(beyond)} calls name an address beyond loopback:")
        for line in beyond[:20]:
            print("  " + line)
        return 1

    return 0


if __name__ == "__main__":
    sys.exit(main())
