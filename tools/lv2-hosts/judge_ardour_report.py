#!/usr/bin/env python3
"""Judges what ardour-check.lua reported of the LV2 plug-in in Ardour.
Usage: judge_ardour_report.py <report>"""

import re
import sys

from lv2_expectations import MODES, NOTES, PARAMETERS

# Ardour 7 keeps a menu's entries in a map ordered by its own "numeric" label
# comparison, which finds "1" equal to "1D" and to every "1/..." label, and
# "1/2" equal to "1/2D": it drops entries it takes for equal, and which ones
# depends on the order lilv lists them in. Every entry it keeps must name its
# own value; the labels it cannot tell apart are reported, not failed.
ARDOUR_CONFUSED_NOTES = {label for label in NOTES if label.startswith("1") and label != "1T"}


def main():
    report = open(sys.argv[1]).read()
    failures = []

    loaded = re.findall(r"^load (.+?) (-?[0-9.]+) (toggle|menu|number) ?(.*)$", report, re.M)
    if len(loaded) != len(PARAMETERS):
        failures.append(f"Ardour listed {len(loaded)} parameters, not {len(PARAMETERS)}")

    for (name, value, kind, entries), (_, expected_name, default, expected_kind) in zip(loaded, PARAMETERS):
        if name != expected_name:
            failures.append(f"parameter {expected_name} is called {name}")
        if abs(float(value) - default) > 1e-5:
            failures.append(f"{name} shows {value} at load, not {default}")
        wanted_kind = {"notes": "menu", "modes": "menu"}.get(expected_kind, expected_kind)
        if kind != wanted_kind:
            failures.append(f"{name} is a {kind}, not a {wanted_kind}")
        if expected_kind in ("notes", "modes"):
            names = NOTES if expected_kind == "notes" else MODES
            shown = dict(entry.split("=") for entry in entries.split(",") if entry)
            for label, shown_value in shown.items():
                if label not in names or float(shown_value) != names.index(label):
                    failures.append(f"{name}: the entry {label} sets {shown_value}")
            missing = set(names) - set(shown)
            if (expected_kind == "modes" and missing) or not missing <= ARDOUR_CONFUSED_NOTES or len(shown) < 2:
                failures.append(f"{name}: the menu lacks {sorted(missing)}")
            elif missing:
                print(f"note: Ardour merged {sorted(missing)} into other entries of {name}'s menu")

    automation = re.search(r"^automation (-?[0-9.]+)$", report, re.M)
    if not automation or abs(float(automation.group(1)) - 0.25) > 1e-5:
        failures.append("the mix automation did not play back: " + (automation.group(1) if automation else "no report"))

    restored = dict(re.findall(r"^restored (\d+) (-?[0-9.]+)$", report, re.M))
    changed = {3: 0.8, 7: 3.0}
    for index, (_, name, default, _) in enumerate(PARAMETERS):
        expected = changed.get(index, default)
        if abs(float(restored.get(str(index), "nan")) - expected) > 1e-5:
            failures.append(f"{name} restored as {restored.get(str(index))}, not {expected}")

    for failure in failures:
        print("FAILED:", failure)
    if not failures:
        print("Ardour shows the plug-in's values, menus and switches, plays its automation and restores its session")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
