#!/usr/bin/env python3
# Writes the seed inputs of norrik_frame_fuzz into frame/: line bytes holding
# sound frames of the requests and replies the protocol tests exchange (hello,
# configuration, picture information, a burst read request, an error), and
# the line faults the reader must survive (noise before a sync, a damaged
# frame before a good one, a request sent twice). The first byte of each sets
# the size of the pieces the bytes are fed in (see FrameFuzz.cpp).
# Run it again after a format change.
import os, struct, zlib

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "frame")

def crc8(data):
    c = 0
    for b in data:
        c ^= b
        for _ in range(8):
            c = ((c << 1) ^ 0x07) & 0xFF if c & 0x80 else (c << 1) & 0xFF
    return c

def frame(command, flags, sequence, payload=b""):
    head = struct.pack("<BBBH", command, flags, sequence, len(payload))
    body = head + bytes([crc8(head)]) + payload
    return b"\xA5\x5A" + body + struct.pack("<I", zlib.crc32(body) & 0xFFFFFFFF)

HELLO, GET_CONFIG, SET_CONFIG, GET_INFO, READ_DATA = 0x01, 0x11, 0x12, 0x30, 0x31
REPLY, ERROR, LAST = 0x01, 0x04, 0x08

address = struct.pack("<Bhh", 1, 2, 7)
hello = struct.pack("<IHI", 115200, 0x0104, 7)
hello_reply = struct.pack("<IHHH", 115200, 104, 0x0104, 16640) + b"ORVANE TAMBER 1.04".ljust(33, b"\0") \
    + struct.pack("<I", 7)
config = bytes([3]) + bytes(range(52)) + struct.pack("<9h", 5, 4, 3, 2, 1, 2027, 0, 0, 0) \
    + b"PHOTOGRAPHER".ljust(33, b"\0")
read = address + struct.pack("<BIHB", 0, 20000, 4096, 2) + struct.pack("<II", 0, 8192) \
    + struct.pack("<II", 12288, 7712)
record = struct.pack("<BhhhIiii", 1, 2, 7, 7, 420000, 104, 1280, 960) \
    + struct.pack("<6h", 5, 4, 3, 2, 1, 2027) + bytes(168) + struct.pack("<HHI", 80, 60, 0)

def piece(size):
    return bytes([size - 1])

seeds = {
    "hello": piece(64) + frame(HELLO, 0, 1, hello),
    "hello-reply": piece(64) + frame(HELLO, REPLY, 1, hello_reply),
    "config-byte-by-byte": piece(1) + frame(SET_CONFIG, 0, 2, config),
    "info-request-and-record": piece(13) + frame(GET_INFO, 0, 3, address + b"\0")
                               + frame(GET_INFO, REPLY, 3, record),
    "read-request": piece(64) + frame(READ_DATA, 0, 4, read),
    "read-pieces": piece(40) + frame(READ_DATA, REPLY, 4, struct.pack("<I", 0) + bytes(range(64)))
                   + frame(READ_DATA, REPLY | LAST, 4, struct.pack("<I", 64) + bytes(range(32))),
    "error": piece(64) + frame(GET_CONFIG, REPLY | ERROR, 5, struct.pack("<h", -21)),
    "noise-before-sync": piece(7) + b"\x00\xA5\xA5\x5A\x13" + frame(GET_CONFIG, 0, 6),
    "damaged-then-good": piece(64) + frame(GET_CONFIG, 0, 7)[:-1] + b"\x00" + frame(GET_CONFIG, 0, 7),
    "request-sent-twice": piece(64) + frame(GET_INFO, 0, 8, address + b"\0") * 2,
}
os.makedirs(here, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
