#!/usr/bin/env bash
# The Standalone on JACK, end to end: a JACK server of its own with the dummy
# driver, the Standalone set to JACK on a virtual display of its own.
#
# Usage: check-standalone-jack.sh <Standalone> <VellotapJackImpulseCheck>
#
# 1. With the server running, the Standalone registers in_1, in_2, out_1 and
#    out_2 under its name (jack_lsp) and an impulse sent through it comes back
#    as the default patch says (the impulse check).
# 2. Quit and started again, it is on JACK again: the choice was kept.
# 3. With the server gone, it says that JACK is not running, keeps running,
#    and keeps the JACK choice for the next start.
#
# The server's name is unique to the run (JACK_DEFAULT_SERVER reaches the
# Standalone and the clients), so parallel runs never meet.
set -euo pipefail
source "$(dirname "$0")/../virtual-display.sh"

standalone="$1" impulse_check="$2"
[ -x "$standalone" ] || { echo "no Standalone at $standalone"; exit 1; }

work="$(mktemp -d)"
jackd_pid="" xvfb_pid="" standalone_pid=""
trap 'stop_processes "$standalone_pid" "$jackd_pid" "$xvfb_pid"; rm -rf "$work"' EXIT

export JACK_DEFAULT_SERVER="vellotap-check-$$-$RANDOM"
# jackd2 would otherwise ask D-Bus for the (dummy) device first.
export JACK_NO_AUDIO_RESERVATION=1
export HOME="$work/home"
settings="$HOME/.config/VELLOTAP.settings"
mkdir -p "$HOME/.config"

# The choice as the Options > Audio/MIDI Settings dialog stores it, with the
# input heard: the Standalone mutes its input by default.
cat > "$settings" << 'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML

# Without real-time scheduling, on a machine busy with other tests, a client can
# miss a cycle now and then: a long client time-out keeps the server from
# dropping it, and long periods leave each cycle room.
jackd --no-realtime --timeout 10000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 > "$work/jackd.log" 2>&1 &
jackd_pid=$!
for _ in $(seq 1 100); do
    jack_lsp > /dev/null 2>&1 && break
    kill -0 "$jackd_pid" 2>/dev/null || { cat "$work/jackd.log"; echo "jackd did not start"; exit 1; }
    sleep 0.1
done

start_virtual_display "$work"

start_standalone()
{
    "$standalone" > "$work/standalone.log" 2>&1 &
    standalone_pid=$!
}

# Quits as Ctrl+C does, so the Standalone saves its settings on the way out.
quit_standalone()
{
    kill -INT "$standalone_pid"
    for _ in $(seq 1 100); do
        kill -0 "$standalone_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$standalone_pid" 2>/dev/null; then
        echo "the Standalone did not quit on SIGINT"
        exit 1
    fi
    wait "$standalone_pid" 2>/dev/null || true
    standalone_pid=""
}

expected_ports=$'VELLOTAP:in_1\nVELLOTAP:in_2\nVELLOTAP:out_1\nVELLOTAP:out_2'

wait_for_ports()
{
    local ports=""
    for _ in $(seq 1 200); do
        ports="$(jack_lsp 2>/dev/null | grep '^VELLOTAP:' | sort || true)"
        [ "$ports" = "$expected_ports" ] && break
        kill -0 "$standalone_pid" 2>/dev/null || { cat "$work/standalone.log"; echo "the Standalone exited"; exit 1; }
        sleep 0.1
    done
    if [ "$ports" != "$expected_ports" ]; then
        echo "the Standalone's JACK ports are not as expected:"
        jack_lsp 2>&1 || true
        exit 1
    fi
    echo "$1: jack_lsp shows" $ports
}

saved_device_type()
{
    sed -n 's/.*deviceType="\([^"]*\)".*/\1/p' "$settings"
}

# A capture spoilt by the machine (an xrun: the server runs without real-time
# scheduling here) is repeated with a fresh Standalone, whose delay lines hold
# nothing of the last impulse.
for attempt in 1 2 3 4; do
    start_standalone
    wait_for_ports "set to JACK"
    status=0
    "$impulse_check" --client VELLOTAP || status=$?
    quit_standalone
    [ "$status" -eq 3 ] && [ "$attempt" -lt 4 ] && { echo "spoilt capture: again"; continue; }
    [ "$status" -eq 0 ] || { echo "the impulse did not come back as the default patch says"; exit 1; }
    break
done
[ "$(saved_device_type)" = JACK ] || { cat "$settings"; echo "the JACK choice was not saved"; exit 1; }

start_standalone
wait_for_ports "started again"
quit_standalone

kill "$jackd_pid"
wait "$jackd_pid" 2>/dev/null || true
jackd_pid=""

start_standalone
message=""
for _ in $(seq 1 100); do
    message="$(xwininfo -root -tree | grep '"JACK is not running"' || true)"
    [ -n "$message" ] && break
    kill -0 "$standalone_pid" 2>/dev/null || { cat "$work/standalone.log"; echo "the Standalone exited without a server"; exit 1; }
    sleep 0.1
done
[ -n "$message" ] || { echo "no message that JACK is not running"; xwininfo -root -tree; exit 1; }
echo "without a server: the Standalone says \"JACK is not running\" and keeps running"
xwininfo -root -tree | grep -q '"VELLOTAP"' || { echo "the Standalone's window is gone"; exit 1; }
quit_standalone
[ "$(saved_device_type)" = JACK ] || { cat "$settings"; echo "a start without a server lost the JACK choice"; exit 1; }
echo "the JACK choice is kept for the next start"
