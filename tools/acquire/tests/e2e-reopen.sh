#!/usr/bin/env bash
# The acquire library comes and goes with the source: closing the source
# unloads it (saving its settings), opening it again loads it and reads
# Farlow.INI afresh. One twacquire process acquires at the 320 transfer size,
# closes the source, changes the file to 1280, opens the source again and
# must receive a 1280 x 960 picture equal to the driver's own decoding.
# Usage: e2e-reopen.sh ours|wine COM CAMERA RENDER
set -u
manager=$1 com=$2
CAMERA=$3 RENDER=$4
top=$(cd "$(dirname "$0")/../../.." && pwd)
. "$top/tools/acquire/tests/camera-lib.sh"
begin_e2e e2e-reopen "$manager"

start_camera "$com" "$work/state" || exit 1
zpt=$(newest_zpt "$work/state" 1)
reference "$zpt" 320 "$work/reference-320.bmp"
reference "$zpt" 1280 "$work/reference-1280.bmp"
set_ini "$com" 3
mkdir -p "$work/1" "$work/2"
log=$(twacquire --acquire noui native "$(winpath "$work/1")" 30 --close \
  --write 'C:\windows\Farlow.INI' "[Preferences] ComPort=$com BaudRate=2304 TransferSize=0" --open \
  --acquire noui native "$(winpath "$work/2")" 30)
echo "$log" | sed 's/^/  | /'
check_manager "$log"
check_round "$log" 1 320 "$work/1/picture0.bmp" "$work/reference-320.bmp" "before closing"
check_round "$log" 2 1280 "$work/2/picture0.bmp" "$work/reference-1280.bmp" "after opening again"
if [ $failures -gt 0 ]; then echo "$failures checks failed"; exit 1; fi
echo "all checks passed ($manager)"
