#!/usr/bin/env python3
# Writes the seed inputs of farlow_older_files_fuzz into older-files/: the
# camera driver's own files of the older types (100 with its mode marker, 101
# with its sub-directory) and of type 104, as make-zpt-fixtures writes them,
# a cut one, and small directories of both byte orders like the imaging
# tests' (a strip offset, a switch to little-endian by tag 256 of value 0).
#   make-older-files-seeds.py [path of make-zpt-fixtures]   (default: the host build's)
# Run it again after a format change.
import os, struct, subprocess, sys, tempfile

here = os.path.dirname(os.path.abspath(__file__))
top = os.path.normpath(os.path.join(here, "..", "..", "..", "..", ".."))
tool = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "build/host/tools/fixtures/make-zpt-fixtures")
out = os.path.join(here, "older-files")
os.makedirs(out, exist_ok=True)
with tempfile.TemporaryDirectory() as t:
    subprocess.run([tool, t, "--width", "32", "--height", "24"], check=True, stdout=subprocess.DEVNULL)
    for name in ["brask-fine.zpt", "wendle-q0.zpt", "tamber-q1.zpt", "truncated-brask.zpt"]:
        with open(os.path.join(t, name), "rb") as f:
            data = f.read()
        with open(os.path.join(out, name[:-4]), "wb") as f:
            f.write(data)

SHORT, LONG = 3, 4

def directory(order, entries):
    d = struct.pack(order + "H", len(entries))
    for tag, kind, value in entries:
        d += struct.pack(order + "HHI", tag, kind, 1) + (struct.pack(order + "HH", value, 0) if kind == SHORT
                                                         else struct.pack(order + "I", value))
    return d + struct.pack(order + "I", 0)

def tiff(order, size, entries, marker_at=None):
    f = bytearray(size)
    f[0:8] = (b"MM" if order == ">" else b"II") + struct.pack(order + "HI", 42, 8)
    d = directory(order, entries)
    f[8:8 + len(d)] = d
    if marker_at is not None:
        f[marker_at:marker_at + 2] = b"\x01\x00"
    return bytes(f)

small = {
    "strip-offset-big-endian": tiff(">", 1200, [(256, SHORT, 9), (257, SHORT, 9), (273, LONG, 600)], 600),
    "strip-offset-little-endian": tiff("<", 1200, [(273, SHORT, 500)], 500),
    "little-endian-after-tag-256": tiff(">", 1200, [(256, SHORT, 0), (273, LONG, 700)], 1152),
    "header-only": b"MM\x00\x2a\x00\x00\x00\x08",
}
for name, data in small.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
