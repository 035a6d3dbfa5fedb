"""What a host must show of the LV2 plug-in: the parameters in port order with
their defaults, and the menus. Shared by the host checks in this folder."""

import re

NOTES = ["off", "1", "1T", "1D", "1/2", "1/2T", "1/2D", "1/4", "1/4T", "1/4D", "1/8", "1/8T", "1/8D",
         "1/16", "1/16T", "1/16D", "1/32", "1/32T", "1/32D"]
MODES = ["Standard", "Ping-Pong", "Offset"]

# (symbol, name, default, kind)
PARAMETERS = []
for tap, note in zip(range(1, 5), (13, 10, 7, 4)):
    PARAMETERS += [
        (f"delay{tap}_enabled", f"Delay {tap} Enabled", 1.0, "toggle"),
        (f"delay{tap}_note", f"Delay {tap} Note", float(note), "notes"),
        (f"delay{tap}_mode", f"Delay {tap} Mode", 0.0, "modes"),
        (f"delay{tap}_feedback", f"Delay {tap} Feedback", 0.3, "number"),
        (f"delay{tap}_tone", f"Delay {tap} Tone", 0.5, "number"),
        (f"delay{tap}_volume", f"Delay {tap} Volume", 0.5, "number"),
    ]
PARAMETERS += [("mix", "Mix", 1.0, "number"), ("tempo_override_bpm", "Tempo Override BPM", 120.0, "number")]

JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def processor_values(state_text):
    """The parameter values in a processor state block written in the
    framework's base-64 text (its size, a dot, six bits a character, lowest
    bits first), by id."""
    size, _, encoded = state_text.partition(".")
    bits, count = 0, 0
    for character in encoded:
        bits |= JUCE_BASE64.index(character) << count
        count += 6
    data = bits.to_bytes((count + 7) // 8, "little")[: int(size)]
    xml = data[8:].split(b"\0")[0].decode("utf-8")
    return {m.group(1): float(m.group(2)) for m in re.finditer(r'<PARAM id="([^"]+)" value="([^"]+)"', xml)}
