#!/usr/bin/env python3
"""The address check on lines as strace writes them: loopback, local and
kernel addresses pass; anything else fails the log."""

import os
import subprocess
import sys
import tempfile
import unittest

import check_addresses

HERE = os.path.dirname(os.path.abspath(__file__))

CASES = [
    ('connect(5, {sa_family=AF_INET, sin_port=htons(53), sin_addr=inet_addr("127.0.0.1")}, 16) = 0', True),
    ('connect(5, {sa_family=AF_INET, sin_port=htons(8080), sin_addr=inet_addr("127.4.5.6")}, 16) = 0', True),
    ('connect(5, {sa_family=AF_INET, sin_port=htons(53), sin_addr=inet_addr("10.255.255.53")}, 16) = 0', False),
    ('sendto(5, "x", 1, 0, {sa_family=AF_INET, sin_port=htons(53), sin_addr=inet_addr("192.0.2.1")}, 16) = 1',
     False),
    ('connect(6, {sa_family=AF_INET6, sin6_port=htons(443), sin6_flowinfo=htonl(0), '
     'inet_pton(AF_INET6, "::1", &sin6_addr), sin6_scope_id=0}, 28) = 0', True),
    ('connect(6, {sa_family=AF_INET6, sin6_port=htons(443), sin6_flowinfo=htonl(0), '
     'inet_pton(AF_INET6, "::ffff:127.0.0.1", &sin6_addr), sin6_scope_id=0}, 28) = 0', True),
    ('connect(6, {sa_family=AF_INET6, sin6_port=htons(443), sin6_flowinfo=htonl(0), '
     'inet_pton(AF_INET6, "2001:db8::1", &sin6_addr), sin6_scope_id=0}, 28) = -1 ENETUNREACH', False),
    ('connect(7, {sa_family=AF_UNIX, sun_path="/tmp/.X11-unix/X150"}, 110) = 0', True),
    ('sendto(8, [{nlmsg_len=20, nlmsg_type=RTM_GETLINK}], 20, 0, {sa_family=AF_NETLINK, nl_pid=0, '
     'nl_groups=00000000}, 12) = 20', True),
    ('sendto(8, "x", 1, 0, {sa_family=AF_NETLINK, nl_pid=4242, nl_groups=00000000}, 12) = 1', False),
    ('connect(5, {sa_family=AF_UNSPEC, sa_data="\\0\\0"}, 16) = 0', True),
    ('sendto(5, "abc", 3, MSG_NOSIGNAL, NULL, 0) = 3', True),
    ('connect(9, {sa_family=AF_PACKET, sll_protocol=htons(ETH_P_ALL)}, 20) = 0', False),
]


class Classify(unittest.TestCase):
    def test_each_line(self):
        for line, allowed in CASES:
            with self.subTest(line=line):
                match = check_addresses.CALL.match(line)
                self.assertIsNotNone(match)
                self.assertEqual(check_addresses.classify(match.group(2))[0], allowed)

    def test_a_log_fails_on_one_address_beyond_loopback_and_on_no_calls(self):
        def run(lines):
            with tempfile.NamedTemporaryFile("w", suffix=".strace", delete=False) as log:
                log.write("".join(f"1234  {line}\n" for line in lines))
            try:
                return subprocess.run([sys.executable, os.path.join(HERE, "check_addresses.py"), log.name, "t"],
                                      capture_output=True, text=True).returncode
            finally:
                os.unlink(log.name)

        allowed = [line for line, ok in CASES if ok]
        self.assertEqual(run(allowed), 0)
        self.assertEqual(run(allowed + [CASES[2][0]]), 1)
        self.assertEqual(run([]), 1)


if __name__ == "__main__":
    unittest.main()
