#!/usr/bin/env python3
# Writes the seed inputs of norrik_zpt_fuzz into zpt/: whole files of each
# camera type and the damaged and foreign ones, as make-zpt-fixtures writes
# them, behind a first byte that takes the input as a file (a multiple of 5;
# its bits also choose rotation, colour and white balance), and inputs that
# patch or cut the target's own small files (first byte 1-4, then patches of
# offset low, offset high, value; see ZptFuzz.cpp).
#   make-zpt-seeds.py [path of make-zpt-fixtures]   (default: the host build's)
# Run it again after a format change.
import os, subprocess, sys, tempfile

here = os.path.dirname(os.path.abspath(__file__))
top = os.path.normpath(os.path.join(here, "..", "..", "..", ".."))
tool = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "build/host/tools/fixtures/make-zpt-fixtures")
out = os.path.join(here, "zpt")

whole = {  # fixture: first byte
    "tamber-q1.zpt": 0x14, "wendle-q1.zpt": 0x05, "brask-economy.zpt": 0x0F,
    "corrupt-image.zpt": 0x00, "truncated-image.zpt": 0x00, "damaged-directory.zpt": 0x00,
    "foreign-bitmap.zpt": 0x00, "truncated-header.zpt": 0x00,
}
os.makedirs(out, exist_ok=True)
with tempfile.TemporaryDirectory() as t:
    subprocess.run([tool, t, "--width", "32", "--height", "24"], check=True, stdout=subprocess.DEVNULL)
    for name, first in whole.items():
        with open(os.path.join(t, name), "rb") as f:
            data = f.read()
        with open(os.path.join(out, "file-" + name[:-4]), "wb") as f:
            f.write(bytes([first]) + data)

patched = {
    "base-tamber-q0": b"\x01",
    "base-tamber-q1-colour-rotated": b"\x07",
    "base-wendle": b"\x03",
    "base-brask-rotated": b"\x09",
    "base-tamber-cut-in-half": b"\x02\xff\xff\x80",
    "base-wendle-patched": b"\x03\x10\x00\xff\x20\x00\x00\x40\x00\x7f",
}
for name, data in patched.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
