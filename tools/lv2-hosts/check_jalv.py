#!/usr/bin/env python3
"""The built LV2 bundle in jalv (console), on a JACK server of its own with the
dummy driver: the controls it lists at load, after a change from the host and
after loading a saved state. Exit 77 (skipped) where jalv or jackd is missing.

Usage: check_jalv.py <VELLOTAP.lv2> <plugin URI> <state saved by the framework wrapper>"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from lv2_expectations import PARAMETERS, processor_values

CONTROL = re.compile(r"^(?:> )*([a-z0-9_]+) = (-?[0-9.]+)$")


def controls_blocks(output):
    """Each complete listing of the 26 controls in jalv's output, in order."""
    blocks, current = [], {}
    for line in output.splitlines():
        match = CONTROL.match(line.strip())
        if not match:
            continue
        symbol, value = match.group(1), float(match.group(2))
        if symbol == PARAMETERS[0][0]:
            current = {}
        current[symbol] = value
        if len(current) == len(PARAMETERS):
            blocks.append(current)
            current = {}
    return blocks


def run_jalv(bundle, uri, commands, env, extra=()):
    """Runs jalv with the commands on its input, a pause before each, and
    returns what it printed."""
    jalv = subprocess.Popen(["jalv", *extra, uri], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, env=dict(env, LV2_PATH=os.path.dirname(bundle)))
    try:
        time.sleep(2.0)
        for command in commands:
            jalv.stdin.write(command + "\n")
            jalv.stdin.flush()
            time.sleep(0.7)
        jalv.stdin.close()
        output = jalv.stdout.read()
        jalv.wait(timeout=20)
    finally:
        if jalv.poll() is None:
            jalv.kill()
            jalv.wait()
    return output


def expect(block, values, what, failures):
    for symbol, value in values.items():
        if abs(block.get(symbol, float("nan")) - value) > 1e-5:
            failures.append(f"{what}: {symbol} is {block.get(symbol)}, not {value}")


def main():
    bundle, uri, earlier_state = sys.argv[1:4]

    if not shutil.which("jalv") or not shutil.which("jackd"):
        print("SKIPPED: jalv or jackd is not installed (Debian packages jalv, jackd2)")
        return 77

    work = tempfile.mkdtemp()
    # A server name of its own, so that parallel runs never meet.
    env = dict(os.environ, JACK_DEFAULT_SERVER=f"vellotap-jalv-{os.getpid()}", HOME=work)
    jackd = subprocess.Popen(["jackd", "--no-realtime", "-n", env["JACK_DEFAULT_SERVER"], "-d", "dummy",
                              "-r", "48000", "-p", "512"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             env=env)
    failures = []
    try:
        time.sleep(1.5)
        defaults = {symbol: default for symbol, _, default, _ in PARAMETERS}

        # At load, then after the host sets two controls.
        output = run_jalv(bundle, uri, ["controls", "set delay1_feedback 0.8", "set delay2_note 3", "controls"], env)
        # jalv lists the controls once by itself when it starts.
        blocks = controls_blocks(output)
        if len(blocks) != 3:
            failures.append("jalv did not list the controls three times:\n" + output)
        else:
            expect(blocks[0], defaults, "at load", failures)
            expect(blocks[1], defaults, "at load", failures)
            expect(blocks[2], dict(defaults, delay1_feedback=0.8, delay2_note=3.0), "after the host's change",
                   failures)

        # A state as jalv saves one: the ports' values beside the plug-in's
        # own state, here the block an earlier build saved (every parameter
        # away from its default).
        block_text = re.search(r':StateString> "([^"]+)"', open(earlier_state).read()).group(1)
        restored = processor_values(block_text)
        state_dir = os.path.join(work, "state")
        os.makedirs(state_dir)
        ports = " ,\n".join(f'\t\t[ lv2:symbol "{s}" ; pset:value {v!r} ]' for s, v in restored.items())
        with open(os.path.join(state_dir, "manifest.ttl"), "w") as f:
            f.write("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n"
                    f"<state.ttl> a pset:Preset ;\n\tlv2:appliesTo <{uri}> ;\n\trdfs:seeAlso <state.ttl> .\n")
        with open(os.path.join(state_dir, "state.ttl"), "w") as f:
            f.write("@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n"
                    f"<>\n\ta pset:Preset ;\n\tlv2:appliesTo <{uri}> ;\n\tlv2:port\n{ports} ;\n"
                    f'\tstate:state [\n\t\t<{uri}:StateString> "{block_text}"\n\t] .\n')

        output = run_jalv(bundle, uri, ["controls"], env, ["-l", state_dir])
        blocks = controls_blocks(output)
        if len(blocks) != 2:
            failures.append("jalv did not list the restored controls:\n" + output)
        for block in blocks:
            expect(block, restored, "after loading the state", failures)
    finally:
        jackd.terminate()
        jackd.wait()
        shutil.rmtree(work, ignore_errors=True)

    for failure in failures:
        print("FAILED:", failure)
    if not failures:
        print("jalv shows the plug-in's values at load, after a change and after a restored state")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
