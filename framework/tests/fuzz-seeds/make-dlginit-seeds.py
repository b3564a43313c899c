#!/usr/bin/env python3
# Writes the seed inputs of framework_dlginit_fuzz into dlginit/: dialog
# initialisation data as the framework tests build it (entries of control id,
# message, length and text, ended by a zero word; damaged tails), and decimal
# number texts. The whole input is read as both (see DlgInitFuzz.cpp).
# Run it again after a format change.
import os, struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dlginit")

def entry(control, message, text, length=None):
    return struct.pack("<HHI", control, message, len(text) if length is None else length) + text

good = entry(400, 0x0403, b"9600\0")
seeds = {
    "entries-and-end-mark": good + entry(400, 0x0403, b"19200\0") + entry(300, 0x0401, b"x\0") + b"\0\0"
                            + entry(1, 0x0403, b"late\0"),
    "length-past-the-end": good + entry(401, 0x0403, b"ab", 1000),
    "header-cut-short": good + b"\x91\x01\x03",
    "text-without-terminator": good + entry(402, 0x0403, b"abc"),
    "integer": b"  2304",
    "integer-overflow": b"-99999999999999999999",
    "real-exponent": b"2.5E-1",
    "real-hex": b"0x1p3",
}
os.makedirs(here, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
