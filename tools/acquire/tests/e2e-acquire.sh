#!/usr/bin/env bash
# Whole acquisitions from the emulated camera through a source manager: the
# source enabled without its window announces the camera's newest picture,
# twacquire takes it by native, memory and file transfer, ends it (Count 0)
# and receives the close request; the three BMP files must equal the driver's
# own decoding of the picture file the camera holds (nrkrender, the Windows
# driver without a camera, and zpt-render, the same code built natively, must
# agree on it). At each transfer size,
# with the newest picture on the card and, with the card missing, in camera
# memory.
# Usage: e2e-acquire.sh ours|wine|twaindsm COM CAMERA RENDER HOST-RENDER
set -u
manager=$1 com=$2
CAMERA=$3 RENDER=$4 HOST_RENDER=$5
top=$(cd "$(dirname "$0")/../../.." && pwd)
. "$top/tools/acquire/tests/camera-lib.sh"
begin_e2e e2e "$manager"

for where in card memory; do
  state="$work/state-$where"
  if [ $where = card ]; then start_camera "$com" "$state" || exit 1; memory=1
  else start_camera "$com" "$state" --fault no_card=1 || exit 1; memory=0; fi
  zpt=$(newest_zpt "$state" $memory)
  [ -f "$zpt" ] || { fail "$where: no newest picture in the camera's state"; stop_camera; continue; }
  echo "$where: the newest picture is $(basename "$zpt")"
  for size in 0 1 2 3; do
    width=$(width_of_size $size)
    out="$work/$where-$size"
    mkdir -p "$out/native" "$out/memory" "$out/file"
    reference "$zpt" "$width" "$out/reference.bmp"
    "$HOST_RENDER" "$zpt" "$width" "$out/host-reference.bmp" || fail "$where $width: zpt-render failed"
    cmp -s "$out/reference.bmp" "$out/host-reference.bmp" ||
      fail "$where $width: the native build of the driver's decoding differs from the Windows one"
    set_ini "$com" "$size"
    log=$(twacquire --acquire noui native "$(winpath "$out/native")" 30 \
                    --acquire noui memory "$(winpath "$out/memory")" 30 \
                    --acquire noui file "$(winpath "$out/file")" 30)
    check_manager "$log"
    n=0
    for mech in native memory file; do
      n=$((n + 1))
      check_round "$log" $n "$width" "$out/$mech/picture0.bmp" "$out/reference.bmp" "$manager $where $width $mech"
    done
    grep -q '^twacquire: ok$' <<<"$log" || { fail "$manager $where $width: twacquire failed"; echo "$log"; twaindsm_log_tail; }
    echo "$manager $where ${width}x$((width * 3 / 4)): native, memory and file transfer checked"
  done
  stop_camera
done
if [ -n "${TAMBER_E2E_KEEP:-}" ]; then cp -r "$work" "$TAMBER_E2E_KEEP"; fi
if [ $failures -gt 0 ]; then echo "$failures checks failed"; exit 1; fi
echo "all checks passed ($manager)"
