#!/usr/bin/env python3
# Writes the seed inputs of norrik_wire_fuzz into wire/: packed pictures
# (rows with each predictor, data without rows), picture records with a JPEG
# thumbnail, and hello replies with and without the capability word. The
# first byte of each chooses the decoder (see WireFuzz.cpp). Needs
# ImageMagick's convert for the thumbnail. Run it again after a format change.
import os, struct, subprocess, tempfile, zlib

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wire")

def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)

def predict(kind, row, up, i):
    a = row[i - 3] if i >= 3 else 0
    b = up[i] if up else 0
    c = up[i - 3] if up and i >= 3 else 0
    return [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]

def packed(data, offset, row_bytes, rows):
    out = bytearray(data[:offset])
    for y in range(rows):
        row = data[offset + y * row_bytes: offset + (y + 1) * row_bytes]
        up = data[offset + (y - 1) * row_bytes: offset + y * row_bytes] if y else None
        kind = y % 5
        out.append(kind)
        out += bytes((row[i] - predict(kind, row, up, i)) & 0xFF for i in range(row_bytes))
    out += data[offset + rows * row_bytes:]
    head = b"TPK1" + struct.pack("<IIIII", len(data), zlib.crc32(data) & 0xFFFFFFFF, offset, row_bytes, rows)
    return head + zlib.compress(bytes(out), 9)

def write(name, data):
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)

os.makedirs(here, exist_ok=True)
picture = bytes((x * 7 + y * 3) & 0xFF for y in range(10) for x in range(40)) + b"tail"
write("packed-rows", b"\x00" + packed(b"head" + picture, 4, 24, 16))
write("packed-odd", b"\x80" + packed(bytes(range(200)), 11, 9, 3))
write("packed-bytes", b"\x00" + packed(b"no rows at all, only bytes" * 3, 0, 0, 0))

with tempfile.TemporaryDirectory() as t:
    jpg = os.path.join(t, "t.jpg")
    subprocess.run(["convert", "-size", "80x60", "gradient:red-blue", "-quality", "75", jpg], check=True)
    jpeg = open(jpg, "rb").read()
record = struct.pack("<BhhhIiii", 0, 1, 2, 2, 420000, 104, 1280, 960)
record += struct.pack("<6h", 5, 4, 3, 2, 1, 2027) + bytes(168) + struct.pack("<HHI", 80, 60, 0)
write("record-jpeg", b"\x01" + record + struct.pack("<I", len(jpeg)) + jpeg)
write("record-plain", b"\x01" + record)

hello = struct.pack("<IHHH", 115200, 104, 0x0104, 16640) + b"ORVANE TAMBER 1.04".ljust(33, b"\0")
write("hello-capabilities", b"\x02" + hello + struct.pack("<I", 7))
write("hello-first", b"\x02" + hello)
