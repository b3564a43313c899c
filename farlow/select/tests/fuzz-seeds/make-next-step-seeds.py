#!/usr/bin/env python3
# Writes the seed inputs of farlow_next_step_fuzz into next-step/: the walks of
# the finder rule tests, one level each. An input is a step byte, an "away"
# byte, then fields separated by '|': target, display name, parsing name,
# desktop folder and the three special names (see NextStepFuzz.cpp).
# Run it again after a format change.
import os

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "next-step")
shell = ["C:\\users\\me\\Desktop", "My Computer", "Network Neighborhood", "Recycle Bin"]
seeds = {
    "desktop-first": (1, 0, "C:\\Pictures\\Trip", "My Computer", "::{20D04FE0}"),
    "drive": (2, 1, "C:\\Pictures\\Trip", "C:", "C:\\"),
    "folder-upper-case": (3, 1, "C:\\Pictures\\Trip", "pictures", "c:\\PICTURES"),
    "folder-prefix-only": (3, 1, "C:\\Pictures\\Trip", "Pict", "C:\\Pict"),
    "below-target": (5, 1, "C:\\Pictures\\Trip", "Below", "C:\\Pictures\\Trip\\Below"),
    "desktop-folder": (2, 0, "C:\\users\\me\\Desktop\\Album\\Day", "x", "C:\\users\\me\\Desktop\\Album"),
    "network": (2, 0, "Network Neighborhood\\srv", "Network Neighborhood", "::{net}"),
    "recycle-bin": (2, 0, "Recycle Bin", "Recycle Bin", "::{645FF040}"),
    "unc-target": (2, 1, "\\\\srv\\share\\a.zpt", "srv", "\\\\srv"),
}
os.makedirs(here, exist_ok=True)
for name, (step, away, target, display, parsing) in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(bytes([step, away]) + "|".join([target, display, parsing] + shell).encode())
