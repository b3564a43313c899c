#!/usr/bin/python3
"""readback.py REFERENCE.bmp FILE MIN_PSNR FORMAT: reads FILE with Pillow and
with ImageMagick and compares its pixels with REFERENCE (the native transfer's
bitmap). MIN_PSNR 'exact' asks for identical pixels; a number asks for at least
that PSNR in dB. FORMAT is the file format both must find (BMP, TIFF, PNG,
JPEG). Prints one line per reader and exits 1 on any shortfall."""
import math
import subprocess
import sys

from PIL import Image


def psnr(a, b):
    if a == b:
        return math.inf
    total = sum((x - y) * (x - y) for x, y in zip(a, b))
    return 10 * math.log10(255.0 * 255.0 * len(a) / total)


def magick_rgb(path, size):
    """The picture as ImageMagick decodes it, as raw 8-bit R, G, B."""
    out = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    if len(out) != size[0] * size[1] * 3:
        raise ValueError(f"ImageMagick gave {len(out)} bytes for {size[0]}x{size[1]}")
    return out


def main():
    reference, path, wanted, expected = sys.argv[1:5]
    ref = Image.open(reference).convert("RGB")
    want = math.inf if wanted == "exact" else float(wanted)
    ok = True
    with Image.open(path) as im:
        fmt = im.format
        readers = {"Pillow": (im.size, im.convert("RGB").tobytes())}
    magick_fmt = subprocess.run(["identify", "-format", "%m", path], capture_output=True, text=True).stdout.strip()
    for reader, found in (("Pillow", fmt), ("ImageMagick", magick_fmt)):
        if found.rstrip("0123456789") != expected:  # ImageMagick names BMP files BMP3
            print(f"FAILED: {reader} finds {path} to be {found or 'unreadable'}, not {expected}")
            ok = False
    try:
        readers["ImageMagick"] = (ref.size, magick_rgb(path, ref.size))
    except (subprocess.CalledProcessError, ValueError) as e:
        print(f"FAILED: ImageMagick cannot read {path}: {e}")
        ok = False
    for reader, (size, pixels) in readers.items():
        if size != ref.size:
            print(f"FAILED: {reader} reads {path} ({fmt}) as {size}, the native transfer is {ref.size}")
            ok = False
            continue
        value = psnr(ref.tobytes(), pixels)
        good = value == math.inf if want == math.inf else value >= want
        shown = "identical" if value == math.inf else f"PSNR {value:.2f} dB"
        print(f"{'ok' if good else 'FAILED'}: {reader} reads {path} ({fmt} {size[0]}x{size[1]}): {shown}")
        ok = ok and good
    sys.exit(0 if ok else 1)


main()
