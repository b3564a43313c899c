#!/usr/bin/env bash
# File transfers in the formats a TWAIN 2 application asks for, from the
# emulated camera: twacquire, as a TWAIN 2 application, takes the camera's
# newest picture by native transfer and then as a BMP, TIFF, JPEG and PNG
# file; Pillow and ImageMagick each read every file back, and BMP, TIFF and
# PNG must hold the native transfer's pixels exactly, JPEG at least 40 dB
# PSNR. Through our source manager and through the TWAIN Working Group's
# released TWAINDSM.DLL (skipped, saying so, where ../shared/peers lacks it).
# A TWAIN 1.x application asking for a TIFF file is refused (TWCC_BADVALUE).
# Usage: e2e-formats.sh COM CAMERA
set -u
com=$1 CAMERA=$2
top=$(cd "$(dirname "$0")/../../.." && pwd)
. "$top/tools/acquire/tests/camera-lib.sh"
begin_e2e formats ours
peer=$top/../shared/peers/twaindsm-2.4.3/32/TWAINDSM.dll
placed_dsm=
trap 'stop_camera; restore_ini; [ -n "$placed_dsm" ] && rm -f "$windows/system32/TWAINDSM.dll"; rm -rf "$work"' EXIT

start_camera "$com" "$work/state" || exit 1
set_ini "$com" 0
managers=(ours)
if [ -f "$peer" ]; then
  if [ ! -f "$windows/system32/TWAINDSM.dll" ]; then cp "$peer" "$windows/system32/TWAINDSM.dll"; placed_dsm=1; fi
  managers+=(twaindsm)
else
  echo "SKIPPED: TWAINDSM.DLL: $peer is absent"
fi

formats=(bmp:bmp:exact:BMP tiff:tif:exact:TIFF png:png:exact:PNG jpeg:jpg:40:JPEG)
for manager in "${managers[@]}"; do
  app=(--twain2)
  [ "$manager" = twaindsm ] && app+=(--dsm TWAINDSM.DLL)
  out="$work/$manager"
  steps=(--acquire noui native "$(winpath "$out/native")" 30)
  mkdir -p "$out/native"
  for f in "${formats[@]}"; do
    name=${f%%:*}
    mkdir -p "$out/$name"
    steps+=(--acquire noui "file:$name" "$(winpath "$out/$name")" 30)
  done
  log=$(twacquire "${app[@]}" "${steps[@]}")
  grep -q '^twacquire: ok$' <<<"$log" || { fail "$manager: twacquire failed"; echo "$log"; continue; }
  [ -f "$out/native/picture0.bmp" ] || { fail "$manager: no native transfer"; continue; }
  for f in "${formats[@]}"; do
    IFS=: read -r name ext want kind <<<"$f"
    file="$out/$name/picture0.$ext"
    [ -f "$file" ] || { fail "$manager $name: no file written"; continue; }
    result=$(/usr/bin/python3 "$top/tools/acquire/tests/readback.py" "$out/native/picture0.bmp" "$file" "$want" "$kind" 2>&1)
    echo "$result" | sed "s|$out/||; s|^|$manager: |"
    grep -q '^FAILED' <<<"$result" && fail "$manager $name: read back wrong"
    grep -q '^ok: Pillow' <<<"$result" && grep -q '^ok: ImageMagick' <<<"$result" ||
      fail "$manager $name: not read back by both Pillow and ImageMagick"
  done
done

# A TWAIN 1.x application: BMP only, as before.
mkdir -p "$work/v1"
log=$(twacquire --acquire noui file:tiff "$(winpath "$work/v1")" 30)
grep -qE '^FAIL DAT_SETUPFILEXFER rc=1 cc=10( |$)' <<<"$log" ||
  { fail "a 1.x application's TIFF file setup was not refused with TWCC_BADVALUE"; echo "$log"; }
[ -e "$work/v1/picture0.tif" ] && fail "a 1.x application got a TIFF file"
stop_camera
if [ $failures -gt 0 ]; then echo "$failures checks failed"; exit 1; fi
echo "all checks passed (${managers[*]})"
