#!/usr/bin/env python3
# Writes the seed inputs of glimmet_container_fuzz into container/: sound
# containers of each type (the cases the capability tests accept) aimed at
# capabilities of matching item types. Each input is a container-type byte
# (0 array, 1 enumeration, 2 one value, 3 range, 4 out of range), a byte that
# picks the capability in list order, then the container's bytes (see
# ContainerFuzz.cpp). Run it again after a format change.
import os, struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "container")
ARRAY, ENUM, ONE, RANGE, OUT = range(5)
INT16, UINT16, BOOL, FIX32, STR32, STR128 = 1, 4, 6, 7, 9, 11

def one(item, value):
    return struct.pack("<HI", item, value)

def one_str(item, size, text):
    return struct.pack("<H", item) + text.encode().ljust(size, b"\0")

def array(item, fmt, values):
    return struct.pack("<HI", item, len(values)) + b"".join(struct.pack(fmt, v) for v in values)

def enum(item, fmt, values, current, default):
    return struct.pack("<HIII", item, len(values), current, default) + b"".join(struct.pack(fmt, v) for v in values)

def rng(item, lo, hi, step, default, current):
    return struct.pack("<H5I", item, *(v & 0xFFFFFFFF for v in (lo, hi, step, default, current)))

def fix(whole, frac=0):
    return (whole & 0xFFFF) | frac << 16

seeds = {
    "one-uint16": (ONE, 1, one(UINT16, 0)),
    "one-bool": (ONE, 22, one(BOOL, 1)),
    "one-fix32": (ONE, 11, one(FIX32, fix(1280))),
    "one-str128": (ONE, 5, one_str(STR128, 130, "Orvane Ltd.")),
    "one-str32": (ONE, 7, one_str(STR32, 34, "2027/01/03 12:00:00")),
    "array-uint16": (ARRAY, 4, array(UINT16, "<H", [0, 1, 2])),
    "enum-uint16": (ENUM, 2, enum(UINT16, "<H", [2, 1, 0], 0, 0)),
    "enum-bool": (ENUM, 8, enum(BOOL, "<H", [1, 0], 1, 1)),
    "range-int16": (RANGE, 0, rng(INT16, -1, 99, 1, -1, 5)),
    "range-fix32": (RANGE, 10, rng(FIX32, fix(-2), fix(2), fix(2), 0, fix(2))),
    "range-negative": (RANGE, 0, rng(2, -4, -2, 2, -4, -2)),
    "out-of-range-type": (OUT, 1, one(UINT16, 1)),
}
os.makedirs(here, exist_ok=True)
for name, (kind, pick, body) in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(bytes([kind, pick]) + body)
