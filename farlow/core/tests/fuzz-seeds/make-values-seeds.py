#!/usr/bin/env python3
# Writes the seed inputs of farlow_values_fuzz into values/: colour value texts
# and picture identity strings of the forms the core tests hold (camera
# entries with album and file names, disk paths). The whole input is read as
# both kinds of text (see ValuesFuzz.cpp). Run it again after a format change.
import os

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "values")
seeds = {
    "colour-plain": "2.3",
    "colour-six-decimals": "0.640000",
    "colour-spaces-and-tail": "  7.25abc",
    "colour-huge": "1e999",
    "colour-temperature": "6500.000000",
    "identity-camera": "0m=1,a=2,p=7,n=TRIP",
    "identity-camera-file": "0m=1,a=3,p=12,n=HOLIDAY,f=ZPT00012",
    "identity-long-album": "0m=0,a=1,p=2,n=ABCDEFGHIJKLMNOPQRST",
    "identity-no-album": "0m=0,a=-1,p=5,n=",
    "identity-odd-entries": "0z=5,=,m=,p=99999,a=x",
    "identity-disk-path": "C:\\PICTURES\\TRIP0001.ZPT",
}
os.makedirs(here, exist_ok=True)
for name, text in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(text.encode())
